// The simulated Wii Remote behind the kit's transport. It keeps the settings a real remote keeps
// (rumble, LEDs, report type, IR camera, Motion Plus), answers status requests, memory reads and
// writes as a remote does, and sends data reports for its scripted buttons and acceleration.
#include "platform/wiimote.h"
#include "platform/wiimote/wiimote_internal.h"
#include "platform/wiimote_sim.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// When the queue is full, push drops the new report and keeps the older ones.
constexpr int QueueCapacity = 1024;
constexpr int LogCapacity = 4096;
constexpr auto ContinuousInterval = std::chrono::milliseconds(10); // about 100 reports a second
// One limit for the whole of wiiSimSettle: both of its loops count against the same deadline.
constexpr auto SettleLimit = std::chrono::seconds(2);
constexpr uint8_t FullBattery = 0xC8;
constexpr uint16_t MemorySize = 0x1700; // the remote's EEPROM as the read command sees it

struct SimReport {
    uint8_t bytes[WiiReportSize];
    int length;
};

// The one simulated remote, shared by the kit's reads and writes and by the script controls. The
// helpers that take a Sim& do not lock: their caller must hold lock through a Guard. The condition
// variable serves two kinds of waiter, a blocked simRemoteRead and wiiSimSettle, so it is
// signalled with notify_all.
struct Sim {
    std::mutex lock;
    std::condition_variable changed;
    bool chosen = false;

    // The remote in the player's hand.
    bool present;
    uint16_t buttons;
    uint8_t accel[3];
    int extension;   // WiiAttachment type plugged into the remote or its Motion Plus
    bool motionPlus; // an add-on Motion Plus sits on the remote
    bool silent;
    bool driverBound;
    uint8_t calibration[10], calibrationCopy[10];

    // The link.
    uint32_t generation; // handles of an earlier generation are dead (the remote went away)
    // Not touched by resetAll: a handle whose generation is dead still has to be closed, and that
    // close counts it down here.
    int openHandles;
    // Successful opens since the last reset; closing does not lower it.
    int openCount;
    // True while simRemoteRead is blocked with nothing to deliver; wiiSimSettle relies on it.
    bool readerWaiting;
    SimReport queue[QueueCapacity];
    int queueHead, queueCount;

    // What the remote was told since the connection opened.
    bool rumble;
    int leds;
    int reportType;
    bool continuous;
    bool irClock, irLogic;
    // First byte of the last register write that started at 0xB00033.
    int irMode;
    uint8_t irRegisters[0x40];
    bool motionPlusActive;
    int motionPlusMode;
    bool paused; // after a status report no data reports come until the report type is sent again
    // What dataChanged compares against. Length 0 means nothing was sent yet and matches no
    // report, as buildData gives at least 3 bytes.
    SimReport lastData;
    Clock::time_point nextContinuous;

    WiiSimOutput log[LogCapacity];
    // Stops at LogCapacity: later output reports still take effect but are not recorded.
    int logCount;
};

void resetAll(Sim& s);

// The second static runs resetAll once, on first use. C++ guards the initialisation of local
// statics against concurrent callers, which matters because Guard must call sim() before it can
// hold the lock. Static storage starts zeroed, so generation and openHandles have defined values
// before resetAll runs.
Sim& sim() {
    static Sim s;
    static bool ready = (resetAll(s), true);
    (void)ready;
    return s;
}

// Holds the lock for its scope. The mutex is not recursive, so code with a Guard must not call
// another function that makes one; that is why the shared work sits in helpers taking Sim&.
struct Guard {
    std::unique_lock<std::mutex> lock;
    Guard() : lock(sim().lock) {}
};

void makeFactoryCalibration(uint8_t block[10]) {
    const uint8_t values[9] = {WiiDefaultZero, WiiDefaultZero, WiiDefaultZero, 0x00, WiiDefaultOneG,
                               WiiDefaultOneG, WiiDefaultOneG, 0x00,           0x40};
    std::memcpy(block, values, 9);
    // Comes after the copy because the checksum is summed from the first nine bytes of block
    // itself.
    block[9] = wiiCalibrationChecksum(block);
}

// Restores only what a connection sets up. It runs on every successful open as well as on a full
// reset, so the player's side (buttons, extension, calibration), the output log and openCount must
// stay out of it.
void resetLinkSettings(Sim& s) {
    s.rumble = false;
    s.leds = 0;
    s.reportType = 0x30;
    s.continuous = false;
    s.irClock = s.irLogic = false;
    s.irMode = 0;
    std::memset(s.irRegisters, 0, sizeof s.irRegisters);
    s.motionPlusActive = false;
    s.motionPlusMode = 0;
    s.paused = false;
    s.lastData.length = 0;
    s.queueHead = s.queueCount = 0;
}

void resetAll(Sim& s) {
    s.present = false;
    s.buttons = 0;
    s.accel[0] = s.accel[1] = WiiDefaultZero;
    s.accel[2] = WiiDefaultOneG;
    s.extension = WiiAttachment::None;
    s.motionPlus = false;
    s.silent = false;
    s.driverBound = false;
    makeFactoryCalibration(s.calibration);
    makeFactoryCalibration(s.calibrationCopy);
    // Handles opened before the reset hold the old number, so their next read or write returns -1.
    s.generation += 1;
    s.openCount = 0;
    s.logCount = 0;
    resetLinkSettings(s);
}

// Queues one input report and wakes the waiters. The report is dropped without notice when no
// handle is open, the remote is silent or the queue is full. The length must not exceed
// WiiReportSize, the size of a slot.
void push(Sim& s, const uint8_t* bytes, int length) {
    if (s.openHandles == 0 || s.silent || s.queueCount == QueueCapacity) return;
    // The queue is a ring: with the head at 1020 and 10 reports queued, the next slot is 1030 %
    // 1024 = 6.
    SimReport& r = s.queue[(s.queueHead + s.queueCount) % QueueCapacity];
    std::memset(r.bytes, 0, sizeof r.bytes);
    std::memcpy(r.bytes, bytes, size_t(length));
    r.length = length;
    s.queueCount += 1;
    s.changed.notify_all();
}

// An active Motion Plus counts as an extension even with nothing plugged into it; one that is
// attached but inactive does not.
bool extensionVisible(const Sim& s) {
    return s.motionPlusActive || s.extension != WiiAttachment::None;
}

// Low byte first: buttons 0x0800 give 0x00 in byte 1 and 0x08 in byte 2. Byte 0, the report id, is
// left to the caller.
void putButtons(const Sim& s, uint8_t* report) {
    report[1] = uint8_t(s.buttons & 0xFF);
    report[2] = uint8_t(s.buttons >> 8);
}

// Fills the n extension bytes of a data report. n must be at least 6, the length of each pattern
// copied below; type 0x37 passes exactly 6. With nothing visible, or a kind without a pattern
// here, the bytes stay zero.
void extensionData(const Sim& s, uint8_t* out, int n) {
    std::memset(out, 0, size_t(n));
    if (s.motionPlusActive) {
        // Gyro readings at rest; byte 4 bit 0 says something is plugged into the Motion Plus,
        // byte 5 bit 1 marks the bytes as Motion Plus data.
        const uint8_t mp[6] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7E, 0x7E};
        std::memcpy(out, mp, 6);
        // Turns byte 4 from 0x7E into 0x7F. An active Motion Plus hides the data of what is
        // plugged into it, and this bit is the only trace of it.
        if (s.extension != WiiAttachment::None) out[4] |= 0x01;
    } else if (s.extension == WiiAttachment::Nunchuk) {
        const uint8_t nunchuk[6] = {0x80, 0x80, 0x80, 0x80, 0xB3, 0x03}; // centred, flat, C and Z up
        std::memcpy(out, nunchuk, 6);
    } else if (s.extension == WiiAttachment::Classic) {
        const uint8_t classic[6] = {0x9F, 0x9F, 0x8F, 0x00, 0xFF, 0xFF};
        std::memcpy(out, classic, 6);
    }
}

// Lays out a data report for the current report type and returns its length. r must hold
// WiiReportSize bytes, since all of them are cleared first. The offsets add up per type: 0x37 is
// id and buttons (3), acceleration (3), IR (10) and extension (6), 22 in all.
int buildData(const Sim& s, uint8_t* r) {
    std::memset(r, 0, WiiReportSize);
    int type = s.reportType;
    r[0] = uint8_t(type);
    // Type 0x3d has no button bytes; its extension data starts at byte 1.
    if (type != 0x3d) putButtons(s, r);
    auto accel = [&] { std::memcpy(r + 3, s.accel, 3); };
    auto ir = [&](int at, int n) { std::memset(r + at, 0xFF, size_t(n)); }; // no IR points seen
    switch (type) {
    case 0x31:
        accel();
        return 6;
    case 0x32:
        extensionData(s, r + 3, 8);
        return 11;
    case 0x33:
        accel();
        ir(6, 12);
        return 18;
    case 0x34:
        extensionData(s, r + 3, 19);
        return 22;
    case 0x35:
        accel();
        extensionData(s, r + 6, 16);
        return 22;
    case 0x36:
        ir(3, 10);
        extensionData(s, r + 13, 9);
        return 22;
    case 0x37:
        accel();
        ir(6, 10);
        extensionData(s, r + 16, 6);
        return 22;
    case 0x3d:
        extensionData(s, r + 1, 21);
        return 22;
    default:
        // Serves 0x30 itself and any type not listed above: id and buttons only. s.reportType
        // keeps the value that was asked for.
        r[0] = 0x30;
        return 3;
    }
}

void sendData(Sim& s) {
    SimReport d;
    d.length = buildData(s, d.bytes);
    push(s, d.bytes, d.length);
    s.lastData = d;
    // Counted from now, not from the time the last report was due, so a reader that comes late
    // gets one report and not a burst of missed ones.
    s.nextContinuous = Clock::now() + ContinuousInterval;
}

// In the "only on change" mode a report goes out when its content would differ from the last one.
void dataChanged(Sim& s) {
    // In continuous mode the next timed report carries the change anyway. While paused the change
    // is not lost either: the report sent on the next 0x12 is built from the current state.
    if (s.openHandles == 0 || s.paused || s.silent || s.continuous) return;
    SimReport d;
    d.length = buildData(s, d.bytes);
    if (d.length == s.lastData.length && std::memcmp(d.bytes, s.lastData.bytes, size_t(d.length)) == 0)
        return;
    push(s, d.bytes, d.length);
    s.lastData = d;
}

// The extension bit is a parameter, not read from the state, so that callers can report "out" and
// then "in" for a swap. With LED bits 1, an extension and both IR switches on, byte 3 is 0x02 |
// 0x08 | 0x10 = 0x1A.
void sendStatus(Sim& s, bool extension) {
    uint8_t r[7] = {0x20};
    putButtons(s, r);
    r[3] = uint8_t((extension ? 0x02 : 0) | ((s.irClock && s.irLogic) ? 0x08 : 0) | (s.leds << 4));
    r[6] = FullBattery;
    push(s, r, 7);
    s.paused = true;
    if (s.driverBound) {
        // The kernel driver answers every status report with a report type of its own choice.
        s.reportType = extensionVisible(s) ? 0x32 : 0x30;
        // The kit's own choice is overwritten: continuous 0x37 becomes 0x32 or 0x30, sent on
        // change only, until the kit sends 0x12 again.
        s.continuous = false;
        s.paused = false;
        sendData(s);
    }
}

// Acknowledges an output report by its id, with error 0 for success. With the driver bound, a
// foreign acknowledgement for 0x13 goes first, so the kit must compare byte 3 with the id it is
// waiting for.
void sendAck(Sim& s, uint8_t reportId, uint8_t error) {
    if (s.driverBound && reportId == 0x16) {
        const uint8_t foreign[5] = {0x22, 0, 0, 0x13, 0x00}; // the driver's own acknowledged report
        push(s, foreign, 5);
    }
    uint8_t r[5] = {0x22};
    putButtons(s, r);
    r[3] = reportId;
    r[4] = error;
    push(s, r, 5);
}

void sendReadReply(Sim& s, uint16_t address, const uint8_t* data, int size, uint8_t error) {
    uint8_t r[WiiReportSize] = {0x21};
    putButtons(s, r);
    // The high nibble is size minus one, the low nibble the error: 16 good bytes give 0xF0, error
    // 7 without data gives 0x07. One reply carries at most 16 bytes.
    r[3] = uint8_t(((size > 0 ? size - 1 : 0) << 4) | error);
    r[4] = uint8_t(address >> 8);
    r[5] = uint8_t(address & 0xFF);
    if (data && size > 0) std::memcpy(r + 6, data, size_t(size));
    push(s, r, WiiReportSize);
}

// Collects the whole answer in data, then cuts it into replies of up to 16 bytes; an error gives a
// single reply without data. Requests above 256 bytes are cut to 256. Addresses that are accepted
// but hold nothing here read as zero.
void answerRead(Sim& s, bool registers, uint32_t address, int size) {
    if (s.driverBound) {
        uint8_t junk[16];
        std::memset(junk, 0xAB, sizeof junk);
        sendReadReply(s, 0x1200, junk, 16, 0); // a reply to the driver's own read
    }
    uint8_t data[256] = {};
    uint8_t error = 0;
    if (size > int(sizeof data)) size = int(sizeof data);
    if (!registers) {
        // A read must end within the memory: 16 bytes at 0x16F8 would reach 0x1708 and fail with
        // error 8.
        if (address + uint32_t(size) > MemorySize) {
            error = 8;
        } else {
            for (int i = 0; i < size; ++i) {
                uint32_t a = address + uint32_t(i);
                // The two calibration blocks lie back to back, so 20 bytes from 0x16 return both.
                if (a >= 0x16 && a < 0x20) data[i] = s.calibration[a - 0x16];
                if (a >= 0x20 && a < 0x2A) data[i] = s.calibrationCopy[a - 0x20];
            }
        }
    } else if ((address & 0xFFFF00) == 0xA40000) {
        if (!extensionVisible(s)) {
            error = 7;
        } else if (address + uint32_t(size) > 0xA400FA && address <= 0xA400FF) {
            uint8_t id[6] = {0x00, 0x00, 0xA4, 0x20, 0x00, 0x00};
            if (s.motionPlusActive) {
                // The active Motion Plus answers in place of what is plugged into it. The accepted
                // modes 4, 5 and 7 followed by 0x05 are the endings wiiAttachmentFromId takes for
                // a Motion Plus.
                id[4] = uint8_t(s.motionPlusMode);
                id[5] = 0x05;
            } else if (s.extension == WiiAttachment::Classic) {
                id[4] = id[5] = 0x01;
            } else if (s.extension == WiiAttachment::BalanceBoard) {
                id[4] = 0x04;
                id[5] = 0x02;
            }
            for (int i = 0; i < size; ++i) {
                uint32_t a = address + uint32_t(i);
                if (a >= 0xA400FA && a <= 0xA400FF) data[i] = id[a - 0xA400FA];
            }
        }
    } else if ((address & 0xFFFF00) == 0xA60000) {
        // The Motion Plus answers at 0xA6.... only while inactive; once active it is found at
        // 0xA4.... instead.
        if (!s.motionPlus || s.motionPlusActive) {
            error = 7;
        } else {
            const uint8_t id[6] = {0x00, 0x00, 0xA6, 0x20, 0x00, 0x05};
            for (int i = 0; i < size; ++i) {
                uint32_t a = address + uint32_t(i);
                if (a >= 0xA600FA && a <= 0xA600FF) data[i] = id[a - 0xA600FA];
            }
        }
    } else if ((address & 0xFFFF00) == 0xB00000) {
        for (int i = 0; i < size; ++i) {
            // Only the low address byte selects a register, so a read running past 0xFF wraps to
            // 0. Registers from 0x40 up are not kept and read as zero.
            uint32_t a = (address + uint32_t(i)) & 0xFF;
            data[i] = a < sizeof s.irRegisters ? s.irRegisters[a] : 0;
        }
    } else {
        error = 8;
    }
    if (error) {
        sendReadReply(s, uint16_t(address), nullptr, 0, error);
        return;
    }
    // A read of 20 bytes gives two replies, 16 bytes at the address and 4 bytes at the address
    // plus 16.
    for (int done = 0; done < size; done += 16) {
        int n = size - done < 16 ? size - done : 16;
        sendReadReply(s, uint16_t(address + uint32_t(done)), data + done, n, 0);
    }
}

// Applies a memory or register write and acknowledges it as 0x16. data must have 16 readable bytes
// whatever size says, because the register cases look at data[0] without testing size; receive
// ensures this by asking for the full 22 bytes.
void answerWrite(Sim& s, bool registers, uint32_t address, const uint8_t* data, int size) {
    if (!registers) {
        for (int i = 0; i < size; ++i) {
            uint32_t a = address + uint32_t(i);
            // Bytes are stored as given and the checksum is not recomputed, so a writer that
            // changes a block must also supply its byte 9.
            if (a >= 0x16 && a < 0x20) s.calibration[a - 0x16] = data[i];
            if (a >= 0x20 && a < 0x2A) s.calibrationCopy[a - 0x20] = data[i];
        }
        sendAck(s, 0x16, 0);
        return;
    }
    switch (address) {
    case 0xA400F0:
        if (s.motionPlusActive && data[0] == 0x55) {
            // Deactivating the Motion Plus: it leaves, and what is plugged into it shows up.
            sendAck(s, 0x16, 0);
            // Cleared before the status reports: with the driver bound, sendStatus picks the
            // report type and builds data from this state.
            s.motionPlusActive = false;
            sendStatus(s, false);
            if (s.extension != WiiAttachment::None) sendStatus(s, true);
            return;
        }
        sendAck(s, 0x16, s.extension != WiiAttachment::None ? 0 : 7);
        return;
    case 0xA400FB:
        sendAck(s, 0x16, extensionVisible(s) ? 0 : 7);
        return;
    case 0xA600F0:
        sendAck(s, 0x16, (s.motionPlus && !s.motionPlusActive) ? 0 : 7);
        return;
    case 0xA600FE:
        // Activation needs an attached, still inactive Motion Plus and one of the three modes;
        // anything else is refused with error 7.
        if (!s.motionPlus || s.motionPlusActive || (data[0] != 0x04 && data[0] != 0x05 && data[0] != 0x07)) {
            sendAck(s, 0x16, 7);
            return;
        }
        sendAck(s, 0x16, 0);
        s.motionPlusActive = true;
        s.motionPlusMode = data[0];
        // Out, then in, so the kit sees a change of extension even if something was already
        // plugged in. The acknowledgement of the write has gone out before both.
        sendStatus(s, false);
        sendStatus(s, true);
        return;
    default:
        break;
    }
    if ((address & 0xFFFF00) == 0xB00000) {
        for (int i = 0; i < size; ++i) {
            uint32_t a = (address + uint32_t(i)) & 0xFF;
            if (a < sizeof s.irRegisters) s.irRegisters[a] = data[i];
        }
        if (address == 0xB00033) s.irMode = data[0];
    }
    sendAck(s, 0x16, 0);
}

// Takes one output report from the kit. It is logged before any check, so reports too short to act
// on are recorded too. Cases that break fall through to the acknowledgement at the end, if the
// report asked for one; status, write and read return early because they send answers of their
// own.
void receive(Sim& s, const uint8_t* r, int length) {
    if (s.logCount < LogCapacity) {
        WiiSimOutput& o = s.log[s.logCount++];
        std::memset(o.bytes, 0, sizeof o.bytes);
        std::memcpy(o.bytes, r, size_t(length < WiiReportSize ? length : WiiReportSize));
        o.length = length;
    }
    if (length < 2) return;
    s.rumble = (r[1] & 0x01) != 0; // every report carries the motor bit
    bool ackWanted = (r[1] & 0x02) != 0;
    switch (r[0]) {
    case 0x10:
        break;
    case 0x11:
        // The LEDs are the high nibble: 0x12 lights LED bit 1 and, through bit 1 of the low
        // nibble, also asks for an acknowledgement.
        s.leds = r[1] >> 4;
        break;
    case 0x12:
        if (length < 3) return;
        s.continuous = (r[1] & 0x04) != 0;
        s.reportType = r[2];
        s.paused = false;
        sendData(s); // a new report type is answered with a report at once
        break;
    case 0x13:
        s.irClock = (r[1] & 0x04) != 0;
        break;
    case 0x1a:
        s.irLogic = (r[1] & 0x04) != 0;
        break;
    case 0x15:
        sendStatus(s, extensionVisible(s));
        return;
    case 0x16: {
        // 6 header bytes and 16 data bytes; answerWrite depends on all of them being there.
        if (length < 22) return;
        uint32_t address = uint32_t(r[2] << 16 | r[3] << 8 | r[4]);
        int size = r[5] > 16 ? 16 : r[5];
        answerWrite(s, (r[1] & 0x04) != 0, address, r + 6, size);
        return;
    }
    case 0x17: {
        if (length < 7) return;
        uint32_t address = uint32_t(r[2] << 16 | r[3] << 8 | r[4]);
        // The size is big-endian: bytes 0x01 0x00 ask for 256.
        answerRead(s, (r[1] & 0x04) != 0, address, r[5] << 8 | r[6]);
        return;
    }
    default:
        break;
    }
    if (ackWanted) sendAck(s, r[0], 0);
}

} // namespace

// Remembers the generation at open; once it differs from the remote's, the handle can only be
// closed.
struct SimHandle {
    uint32_t generation;
    bool closed;
};

bool simTransportChosen() {
    Guard g;
    return sim().chosen;
}

SimHandle* simRemoteOpen(int skip, bool* exhausted) {
    Guard g;
    Sim& s = sim();
    // There is a single simulated remote, so skipping even one leaves nothing to open.
    if (!s.present || skip > 0) {
        *exhausted = true;
        return nullptr;
    }
    // A new connection starts from the remote's defaults, as after pairing.
    resetLinkSettings(s);
    s.openHandles += 1;
    s.openCount += 1;
    return new SimHandle{s.generation, false};
}

// Returns the length of a report, 0 on timeout or -1 once the connection is dead. Continuous
// reports have no timer of their own: they are made here, when a reader finds the queue empty and
// the next one due. Each wake-up starts the checks again, so a spurious one does no harm.
int simRemoteRead(SimHandle* h, uint8_t* buffer, int size, int timeoutMs) {
    Guard g;
    Sim& s = sim();
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (h->generation != s.generation || !s.present) {
            s.readerWaiting = false;
            return -1;
        }
        if (s.queueCount > 0) {
            SimReport& r = s.queue[s.queueHead];
            s.queueHead = (s.queueHead + 1) % QueueCapacity;
            s.queueCount -= 1;
            s.readerWaiting = false;
            // A report longer than the buffer is cut and its rest lost. The slot is already
            // released, but r stays valid because push cannot run while the lock is held.
            int n = r.length < size ? r.length : size;
            std::memcpy(buffer, r.bytes, size_t(n));
            return n;
        }
        Clock::time_point now = Clock::now();
        bool streaming = s.continuous && !s.paused && !s.silent;
        if (streaming && now >= s.nextContinuous) {
            sendData(s);
            continue;
        }
        if (now >= deadline) {
            s.readerWaiting = false;
            return 0;
        }
        // Wait for a report, the next continuous report, the deadline or the remote leaving.
        s.readerWaiting = true;
        // Tells wiiSimSettle that the reader has run dry. The lock is held until wait_until
        // releases it, so no report can slip in between the check and the wait.
        s.changed.notify_all();
        s.changed.wait_until(g.lock, streaming && s.nextContinuous < deadline ? s.nextContinuous : deadline);
    }
}

int simRemoteWrite(SimHandle* h, const uint8_t* report, int length) {
    Guard g;
    Sim& s = sim();
    if (h->generation != s.generation || !s.present) return -1;
    if (length < 1 || length > WiiReportSize) return -1;
    receive(s, report, length); // a silent remote takes it in and answers nothing
    return length;
}

void simRemoteClose(SimHandle* h) {
    if (!h) return;
    {
        Guard g;
        Sim& s = sim();
        // Dead handles are counted down too; wiiSimSettle waits for this after the remote has
        // left.
        s.openHandles -= 1;
        if (s.openHandles == 0) {
            s.queueHead = s.queueCount = 0;
            s.readerWaiting = false;
        }
        s.changed.notify_all();
    }
    delete h;
}

// Script controls ---------------------------------------------------------------------------------

void wiiUseSimulatedTransport(bool simulated) {
    Guard g;
    sim().chosen = simulated;
}

void wiiSimReset() {
    Guard g;
    resetAll(sim());
    // Wakes a blocked reader, which then finds its generation outdated and returns -1.
    sim().changed.notify_all();
}

void wiiSimSetPresent(bool present) {
    Guard g;
    Sim& s = sim();
    if (s.present == present) return;
    s.present = present;
    // A handle opened in generation 3 stays dead after the remote returns, since leaving has made
    // it 4; the kit must open again.
    if (!present) s.generation += 1; // open connections die with it
    s.changed.notify_all();
}

void wiiSimSetButtons(uint16_t buttons) {
    Guard g;
    sim().buttons = uint16_t(buttons & WiiButtonMask);
    dataChanged(sim());
}

void wiiSimSetAcceleration(float x, float y, float z) {
    Guard g;
    Sim& s = sim();
    const float g3[3] = {x, y, z};
    for (int axis = 0; axis < 3; ++axis) {
        // 0 g gives WiiDefaultZero and 1 g WiiDefaultOneG, whatever calibration
        // wiiSimSetCalibration has stored. Values outside a byte are held at 0 or 255.
        long count = WiiDefaultZero + std::lround(double(g3[axis]) * (WiiDefaultOneG - WiiDefaultZero));
        s.accel[axis] = uint8_t(count < 0 ? 0 : count > 255 ? 255 : count);
    }
    dataChanged(s);
}

void wiiSimPlugExtension(int attachmentType) {
    Guard g;
    Sim& s = sim();
    if (attachmentType == s.extension) return;
    bool wasVisible = extensionVisible(s);
    int was = s.extension;
    s.extension = attachmentType;
    if (s.openHandles == 0) return;
    if (s.motionPlusActive) {
        // Only plugging in or out changes those bytes; swapping one extension for another leaves
        // them alike, and no report goes out.
        dataChanged(s); // an active Motion Plus tells it in its own data bytes
        return;
    }
    bool visible = extensionVisible(s);
    if (wasVisible && visible && was != attachmentType) {
        sendStatus(s, false); // swapped in one go: out, then in
        sendStatus(s, true);
    } else if (wasVisible != visible) {
        sendStatus(s, visible);
    }
}

// Attaching sends nothing: the kit can find an inactive Motion Plus only by reading its registers.
// Removing an active one sends "out", then "in" if an extension remains.
void wiiSimSetMotionPlus(bool present) {
    Guard g;
    Sim& s = sim();
    if (s.motionPlus == present) return;
    s.motionPlus = present;
    if (!present && s.motionPlusActive) {
        s.motionPlusActive = false;
        if (s.openHandles == 0) return;
        sendStatus(s, false);
        if (s.extension != WiiAttachment::None) sendStatus(s, true);
    }
}

// Blocks the script until the kit has dealt with the queued reports, or gives up quietly at the
// limit. The reader must run on another thread and block in its reads: one that polls with a
// timeout of 0 never sets readerWaiting.
void wiiSimSettle() {
    Guard g;
    Sim& s = sim();
    Clock::time_point deadline = Clock::now() + SettleLimit;
    // Both tests are needed. An empty queue may mean the reader is still handling the last report,
    // and readerWaiting stays true for a moment after a new one is queued.
    while (s.openHandles > 0 && !(s.queueCount == 0 && s.readerWaiting) && s.present) {
        if (s.changed.wait_until(g.lock, deadline) == std::cv_status::timeout) break;
    }
    // A remote that went away settles once the kit has closed its connection.
    while (s.openHandles > 0 && !s.present) {
        if (s.changed.wait_until(g.lock, deadline) == std::cv_status::timeout) break;
    }
}

// The connection stays open, so reads time out with 0 and do not fail with -1. Reports already
// queued are discarded.
void wiiSimSetSilent(bool silent) {
    Guard g;
    Sim& s = sim();
    s.silent = silent;
    if (silent) s.queueHead = s.queueCount = 0;
    s.changed.notify_all();
}

void wiiSimSetDriverBound(bool bound) {
    Guard g;
    sim().driverBound = bound;
}

// The blocks are stored unchecked, so a script can give the remote a damaged one and see the copy
// used.
void wiiSimSetCalibration(const uint8_t block[10], const uint8_t copy[10]) {
    Guard g;
    std::memcpy(sim().calibration, block, 10);
    std::memcpy(sim().calibrationCopy, copy, 10);
}

void wiiSimSendRaw(const uint8_t* report, int length) {
    if (length < 1 || length > WiiReportSize) return;
    Guard g;
    // Goes past the pause and leaves lastData alone, but is still dropped when no handle is open
    // or the remote is silent.
    push(sim(), report, length);
}

int wiiSimOutputCount() {
    Guard g;
    return sim().logCount;
}

WiiSimOutput wiiSimOutput(int index) {
    Guard g;
    Sim& s = sim();
    if (index < 0 || index >= s.logCount) return WiiSimOutput{};
    return s.log[index];
}

void wiiSimClearOutputs() {
    Guard g;
    sim().logCount = 0;
}

// Closing does not clear the link settings, so after a close this still shows the last ones until
// the next open or reset.
WiiSimStatus wiiSimStatus() {
    Guard g;
    const Sim& s = sim();
    return WiiSimStatus{s.openHandles > 0, s.rumble,           s.leds,
                        s.reportType,      s.continuous,       s.irClock && s.irLogic,
                        s.irMode,          s.motionPlusActive, s.openCount};
}
