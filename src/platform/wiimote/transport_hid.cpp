// Real remotes through hidapi (the hidraw backend on Linux: the libusb one cannot see Bluetooth
// devices). On Windows the writes go through the system's own call, see hidRemoteWrite.
#include "platform/wiimote/wiimote_internal.h"

#include <hidapi/hidapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
// hidsdi.h needs the types of windows.h first.
#include <hidsdi.h>
#ifdef _MSC_VER
#pragma comment(lib, "hid.lib")
#endif
#else
#include <unistd.h>
#endif

namespace {

constexpr unsigned short NintendoVendor = 0x057E;
constexpr unsigned short RemoteProduct = 0x0306;   // the first model (and the balance board)
constexpr unsigned short RemoteTrProduct = 0x0330; // the -TR model, shared with another controller
constexpr int MaxCandidates = 8;
constexpr int PathSize = 512;

bool nameHas(const wchar_t* name, const wchar_t* part) {
    return name && std::wcsstr(name, part) != nullptr;
}

// The balance board is skipped: it answers as a remote with nothing the game can read, and taking
// it first would leave the player without the remote paired beside it. The -TR product id is
// shared, so only a device that names itself a -TR remote counts.
bool isRemote(const hid_device_info* d) {
    if (d->vendor_id != NintendoVendor) return false;
    if (d->product_id == RemoteProduct) return !nameHas(d->product_string, L"RVL-WBC-01");
    if (d->product_id == RemoteTrProduct) return nameHas(d->product_string, L"RVL-CNT-01-TR");
    return false;
}

struct Candidate {
    char path[PathSize];
    bool tr;
};

int listCandidates(Candidate* out) {
    static std::once_flag once;
    std::call_once(once, [] { hid_init(); });
    hid_device_info* all = hid_enumerate(NintendoVendor, 0);
    int n = 0;
    for (hid_device_info* d = all; d && n < MaxCandidates; d = d->next) {
        if (!isRemote(d) || !d->path || std::strlen(d->path) >= PathSize) continue;
        std::strcpy(out[n].path, d->path);
        out[n].tr = d->product_id == RemoteTrProduct;
        ++n;
    }
    hid_free_enumeration(all);
    return n;
}

// Said once per run: the usual reason a paired remote is not taken on Linux.
void explainOpenFailure(const char* path) {
    static bool said = false;
    if (said) return;
    said = true;
#ifndef _WIN32
    if (access(path, R_OK | W_OK) != 0) {
        std::fprintf(stderr,
                     "Wii Remote at %s cannot be opened: no permission. A udev rule such as\n"
                     "  KERNEL==\"hidraw*\", KERNELS==\"*057E:0306*\", TAG+=\"uaccess\"\n"
                     "(and the same for 0330) gives the logged-in user access.\n",
                     path);
        return;
    }
#endif
    std::fprintf(stderr, "Wii Remote at %s cannot be opened.\n", path);
}

} // namespace

struct HidRemote {
    hid_device* dev;
#ifdef _WIN32
    HANDLE native;   // our own handle on the same device, for exact-length writes
    int writeMethod; // -1 not found yet, 0 native exact length, 1 hidapi (22 bytes), 2 output report call
    bool tr;
#endif
};

HidRemote* hidRemoteOpen(int skip, bool* exhausted) {
    Candidate candidates[MaxCandidates];
    int n = listCandidates(candidates);
    if (skip >= n) {
        *exhausted = true;
        return nullptr;
    }
    const Candidate& c = candidates[skip];
    hid_device* dev = hid_open_path(c.path);
    if (!dev) {
        explainOpenFailure(c.path);
        return nullptr;
    }
    HidRemote* r = new HidRemote();
    r->dev = dev;
#ifdef _WIN32
    r->native = CreateFileA(c.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
    r->writeMethod = -1;
    r->tr = c.tr;
#else
    (void)c.tr;
#endif
    return r;
}

int hidRemoteRead(HidRemote* r, uint8_t* buffer, int size, int timeoutMs) {
    int n = hid_read_timeout(r->dev, buffer, size_t(size), timeoutMs);
    return n < 0 ? -1 : n;
}

#ifdef _WIN32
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

bool writeWith(HidRemote* r, int method, const uint8_t* report, int length) {
    switch (method) {
    case 0:
        return nativeWrite(r->native, report, length);
    case 1:
        return hid_write(r->dev, report, size_t(length)) >= 0;
    case 2:
        return !r->tr && outputReportWrite(r->native, report, length); // switches a -TR off
    default:
        return false;
    }
}

} // namespace
#endif

// The Microsoft Bluetooth stack of Windows 8 and later rejects short reports padded to 22 bytes,
// which is what hidapi's write does there: write the exact length ourselves, and fall back to the
// padded write, then to the control-channel call, keeping the first that works.
int hidRemoteWrite(HidRemote* r, const uint8_t* report, int length) {
#ifdef _WIN32
    if (r->writeMethod >= 0) return writeWith(r, r->writeMethod, report, length) ? length : -1;
    for (int method = 0; method < 3; ++method) {
        if (writeWith(r, method, report, length)) {
            r->writeMethod = method;
            return length;
        }
    }
    return -1;
#else
    return hid_write(r->dev, report, size_t(length)) < 0 ? -1 : length;
#endif
}

void hidRemoteClose(HidRemote* r) {
    if (!r) return;
#ifdef _WIN32
    if (r->native != INVALID_HANDLE_VALUE) CloseHandle(r->native);
#endif
    hid_close(r->dev);
    delete r;
}
