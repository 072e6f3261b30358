// The working directory of the page is kept in the browser's IndexedDB (the page mounts it, see
// web/korin.html). A save or a replay is first complete in memory (written and renamed); the copy into
// IndexedDB is then one transaction, so the stored file is the whole new one or the old one, never
// half. A request made while a copy is on its way is run once that copy is done.
#include "platform/platform_system.h"

#include <emscripten.h>

void persistFiles() {
    EM_ASM({
        if (typeof korinPersist == 'function') korinPersist();
    });
}
