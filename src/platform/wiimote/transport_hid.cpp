// Real remotes through hidapi (the hidraw backend on Linux: the libusb one cannot see Bluetooth
// devices). How a report is written is each system's own, see transport_hid_*.cpp.
#include "platform/wiimote/wiimote_internal.h"

#include <hidapi/hidapi.h>

#include <cstring>
#include <cwchar>
#include <mutex>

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

} // namespace

struct HidRemote {
    hid_device* dev;
    HidNative* native;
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
        hidExplainOpenFailure(c.path);
        return nullptr;
    }
    return new HidRemote{dev, hidNativeOpen(c.path, c.tr)};
}

int hidRemoteRead(HidRemote* r, uint8_t* buffer, int size, int timeoutMs) {
    int n = hid_read_timeout(r->dev, buffer, size_t(size), timeoutMs);
    return n < 0 ? -1 : n;
}

int hidRemoteWrite(HidRemote* r, const uint8_t* report, int length) {
    return hidNativeWrite(r->dev, r->native, report, length);
}

void hidRemoteClose(HidRemote* r) {
    if (!r) return;
    hidNativeClose(r->native);
    hid_close(r->dev);
    delete r;
}
