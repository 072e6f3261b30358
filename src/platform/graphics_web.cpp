// The page carries the icon; a hidden page gets no frames from the browser, so nothing waits here.
#include "platform/platform_system.h"

bool programHasIconResource(int) {
    return false;
}

bool waitsInBackground() {
    return false;
}
