// POSIX sleeps and waits are already fine-grained.
#include "platform/wiimote/wiimote_internal.h"

void wiiFineTimerBegin() {}
void wiiFineTimerEnd() {}
