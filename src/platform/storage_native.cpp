// Files written here are on the disk once their calls return.
#include "platform/platform_system.h"

void persistFiles() {}
