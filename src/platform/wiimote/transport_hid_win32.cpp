// Writing to a remote on Windows. The Microsoft Bluetooth stack of Windows 8 and later rejects short
// reports padded to 22 bytes, which is what hidapi's write does there: write the exact length through
// a handle of our own, and fall back to the padded write, then to the control-channel call, keeping
// the first that works.
#include "platform/wiimote/wiimote_internal.h"

#include <hidapi/hidapi.h>

#include <windows.h>
// hidsdi.h needs the types of windows.h first; MinGW's copy declares C functions without extern "C".
extern "C" {
#include <hidsdi.h>
}
#ifdef _MSC_VER
#pragma comment(lib, "hid.lib")
#endif

#include <cstdio>
#include <cstring>

struct HidNative {
    HANDLE handle;   // our own handle on the device, for exact-length writes
    int writeMethod; // -1 not found yet, 0 native exact length, 1 hidapi (22 bytes), 2 output report call
    bool tr;
};

namespace {

bool nativeWrite(HANDLE h, const uint8_t* report, int length) {
    if (h == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ov.hEvent) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, report, DWORD(length), nullptr, &ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(ov.hEvent, 500) == WAIT_OBJECT_0)
            ok = GetOverlappedResult(h, &ov, &written, FALSE);
        else
            CancelIo(h);
    } else if (ok) {
        ok = GetOverlappedResult(h, &ov, &written, FALSE);
    }
    CloseHandle(ov.hEvent);
    return ok && written == DWORD(length);
}

bool outputReportWrite(HANDLE h, const uint8_t* report, int length) {
    if (h == INVALID_HANDLE_VALUE) return false;
    uint8_t padded[WiiReportSize] = {};
    std::memcpy(padded, report, size_t(length < WiiReportSize ? length : WiiReportSize));
    return HidD_SetOutputReport(h, padded, WiiReportSize) != FALSE;
}

bool writeWith(hid_device* dev, HidNative* n, int method, const uint8_t* report, int length) {
    switch (method) {
    case 0:
        return nativeWrite(n->handle, report, length);
    case 1:
        return hid_write(dev, report, size_t(length)) >= 0;
    case 2:
        return !n->tr && outputReportWrite(n->handle, report, length); // switches a -TR off
    default:
        return false;
    }
}

} // namespace

HidNative* hidNativeOpen(const char* path, bool tr) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    return new HidNative{h, -1, tr};
}

int hidNativeWrite(hid_device* dev, HidNative* n, const uint8_t* report, int length) {
    if (n->writeMethod >= 0) return writeWith(dev, n, n->writeMethod, report, length) ? length : -1;
    for (int method = 0; method < 3; ++method) {
        if (writeWith(dev, n, method, report, length)) {
            n->writeMethod = method;
            return length;
        }
    }
    return -1;
}

void hidNativeClose(HidNative* n) {
    if (!n) return;
    if (n->handle != INVALID_HANDLE_VALUE) CloseHandle(n->handle);
    delete n;
}

void hidExplainOpenFailure(const char* path) {
    static bool said = false;
    if (said) return;
    said = true;
    std::fprintf(stderr, "Wii Remote at %s cannot be opened.\n", path);
}
