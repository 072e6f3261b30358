// hidapi's own write serves on Linux and the other POSIX systems.
#include "platform/wiimote/wiimote_internal.h"

#include <hidapi/hidapi.h>

#include <cstdio>
#include <unistd.h>

HidNative* hidNativeOpen(const char*, bool) {
    return nullptr;
}

int hidNativeWrite(hid_device* dev, HidNative*, const uint8_t* report, int length) {
    return hid_write(dev, report, size_t(length)) < 0 ? -1 : length;
}

void hidNativeClose(HidNative*) {}

// Said once per run: the usual reason a paired remote is not taken on Linux.
void hidExplainOpenFailure(const char* path) {
    static bool said = false;
    if (said) return;
    said = true;
    if (access(path, R_OK | W_OK) != 0) {
        std::fprintf(stderr,
                     "Wii Remote at %s cannot be opened: no permission. A udev rule such as\n"
                     "  KERNEL==\"hidraw*\", KERNELS==\"*057E:0306*\", TAG+=\"uaccess\"\n"
                     "(and the same for 0330) gives the logged-in user access.\n",
                     path);
        return;
    }
    std::fprintf(stderr, "Wii Remote at %s cannot be opened.\n", path);
}
