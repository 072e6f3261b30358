// Program files here carry no icon resources: the window takes the built-in PNG.
#include "platform/platform_system.h"

bool programHasIconResource(int) {
    return false;
}

bool waitsInBackground() {
    return true;
}
