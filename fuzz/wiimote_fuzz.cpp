// Any report bytes from a connected Wii Remote: the kit's reading thread parses them (status, memory
// answers, acknowledgements, data reports of every type), the game's change handler reacts, and the
// input hub reads buttons and gestures from the result. Sometimes the remote reconnects first with
// calibration blocks from the input, or has an attachment plugged in.
#include <fuzzer/FuzzedDataProvider.h>

#include "app/save.h"
#include "fuzz_support.h"
#include "input/input_hub.h"
#include "platform/headless.h"
#include "platform/wiimote.h"
#include "platform/wiimote_sim.h"

#include <cmath>
#include <vector>

namespace {

InputHub* hub = nullptr;
SaveData save;

void checkState(const WiiRemoteState& st) {
    if (st.buttons & ~0x9F1Fu) __builtin_trap();
    for (float v : {st.accelX, st.accelY, st.accelZ, st.pitch, st.roll})
        if (!std::isfinite(v)) __builtin_trap();
    if (st.pitch < -270.0f || st.pitch > 270.0f || st.roll < -360.0f || st.roll > 360.0f) __builtin_trap();
}

void readLikeTheGame() {
    readButtons(*hub);
    hub->motion = MotionCommands{};
    chargeGestures(*hub, true);
    ringGestures(*hub, true);
    checkState(wiiState(hub->remote));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterFuzzFolder("wiimote");
    enableHeadless(false); // a virtual clock: the kit's pauses cost nothing
    wiiUseSimulatedTransport(true);
    wiiSimReset();
    wiiSimSetPresent(true);
    save = defaultSave();
    hub = createInputHub(save);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    uint8_t flags = fdp.ConsumeIntegral<uint8_t>();
    if ((flags & 0x07) == 0x07) {
        uint8_t block[10], copy[10];
        for (uint8_t& b : block)
            b = fdp.ConsumeIntegral<uint8_t>();
        for (uint8_t& b : copy)
            b = fdp.ConsumeIntegral<uint8_t>();
        wiiSimSetCalibration(block, copy);
        connectRemote(*hub);
    }
    if ((flags & 0x38) == 0x38) wiiSimPlugExtension(fdp.ConsumeIntegralInRange<int>(0, 7));
    if ((flags & 0xC0) == 0xC0) wiiSimSetMotionPlus(fdp.ConsumeBool());

    int sent = 0;
    while (fdp.remaining_bytes() > 0) {
        int length = fdp.ConsumeIntegralInRange<int>(1, 22);
        std::vector<uint8_t> report = fdp.ConsumeBytes<uint8_t>(size_t(length));
        if (report.empty()) break;
        wiiSimSendRaw(report.data(), int(report.size()));
        if (++sent % 4 == 0) {
            wiiSimSettle();
            readLikeTheGame();
        }
    }
    wiiSimSettle();
    readLikeTheGame();

    // The kit may have given the remote up; the next input starts from a connected one again. A
    // connection that times out on a loaded machine is tried again, and is no finding.
    for (int attempt = 0; attempt < 3 && (!wiiState(hub->remote).connected || hub->kind != Remote);
         ++attempt) {
        wiiSimReset();
        wiiSimSetPresent(true);
        connectRemote(*hub);
    }
    return 0;
}
