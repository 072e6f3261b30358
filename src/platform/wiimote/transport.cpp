// The kit's transport: one device handle over either hidapi or the simulated remote, chosen when
// the device is opened.
#include "platform/wiimote/wiimote_internal.h"

// Forwards each open, read, write and close to one of two backends, chosen once at open, so later
// calls go by the pointer set in the handle and a changed transport choice leaves an open device
// where it is.
struct WiiDevice {
    HidRemote* hid;
    SimHandle* sim;
};

WiiDevice* wiiDeviceOpen(int skip, bool* exhausted) {
    *exhausted = false;
    WiiDevice d{nullptr, nullptr};
    if (simTransportChosen())
        d.sim = simRemoteOpen(skip, exhausted);
    else
        d.hid = hidRemoteOpen(skip, exhausted);
    // A null result alone does not end a search: *exhausted, which the backend sets, tells "no
    // more remotes" from "this one did not open".
    if (!d.hid && !d.sim) return nullptr;
    return new WiiDevice(d);
}

int wiiDeviceRead(WiiDevice* device, uint8_t* buffer, int size, int timeoutMs) {
    if (!device) return -1;
    return device->sim ? simRemoteRead(device->sim, buffer, size, timeoutMs)
                       : hidRemoteRead(device->hid, buffer, size, timeoutMs);
}

int wiiDeviceWrite(WiiDevice* device, const uint8_t* report, int length) {
    if (!device) return -1;
    return device->sim ? simRemoteWrite(device->sim, report, length)
                       : hidRemoteWrite(device->hid, report, length);
}

void wiiDeviceClose(WiiDevice* device) {
    if (!device) return;
    if (device->sim) simRemoteClose(device->sim);
    if (device->hid) hidRemoteClose(device->hid);
    delete device;
}
