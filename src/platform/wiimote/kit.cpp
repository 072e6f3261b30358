// The Wii Remote kit: connection set-up, the reading thread that parses reports into the state,
// and the queue of commands sent to the remote.
//
// Everything sent goes through one queue, in order. A command that the remote answers (a memory
// read or write) holds the queue until its answer comes; only the reading thread reads answers, so
// it never waits for one itself: it sends, goes on reading, and sends the next command when the
// answer has been parsed. LEDs and rumble may pass a command that waits. The change handler runs on
// the reading thread under the state lock; what it asks for is queued and sent after it returns.
#include "platform/clock.h"
#include "platform/wiimote.h"
#include "platform/wiimote/wiimote_internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int ReadPollMs = 10;                    // how often the reading thread looks up from reading
constexpr auto AnswerLimit = milliseconds(500);   // a real remote answers within a few milliseconds
constexpr auto SilenceLimit = milliseconds(3000); // in continuous mode about 100 reports come a second
constexpr auto MotionPlusPollInterval = milliseconds(5000); // a Motion Plus being plugged in is not announced
constexpr auto ActivationLimit = milliseconds(3000);
constexpr auto ConnectLimit = milliseconds(1500);
constexpr int SettlePauseMs = 400;
constexpr int MaxSteps = 128;
constexpr int MaxCandidates = 8;

enum class StepKind : uint8_t { Send, Write, Read };
enum class Purpose : uint8_t {
    None,
    Calibration,
    ExtensionInit,
    ExtensionId,
    MotionPlusPoll,
    MotionPlusOn,
    MotionPlusOff,
    Ir
};
enum class Phase : uint8_t { Idle, Connecting, Ready, Failed };

struct Step {
    uint8_t bytes[WiiReportSize];
    int length;
    StepKind kind;
    Purpose purpose;
    bool immediate;    // may pass a step that waits for its answer
    uint32_t sequence; // steps of one sequence are dropped together when one fails; 0 = alone
    uint16_t address;  // reads: low 16 bits of the address, as the answers carry it
    int size;          // reads: bytes asked for
};

struct Answer {
    Purpose purpose;
    bool ok;
    uint8_t error; // the remote's error code; 0xFF when no answer came
    uint8_t data[32];
    int size;
};

thread_local WiiRemote* readingFor = nullptr; // set on a kit's reading thread

} // namespace

struct WiiRemote {
    // State, under stateLock (recursive: the change handler runs under it and may call the kit).
    std::recursive_mutex stateLock;
    WiiRemoteState live, readable;
    uint32_t changes;     // since the last refresh
    uint32_t reportFlags; // raised by the report being parsed, for the change handler
    WiiChangeHandler handler;
    uint32_t triggerMask;
    void* user;
    WiiCalibration calibration;
    bool calibrated, calibrationFailed;
    WiiOrientation orientation;
    bool extensionBit; // as the last status report said
    bool activating;   // a Motion Plus activation is under way
    Clock::time_point activatingSince;
    bool passThroughPlugged; // something is plugged into the active Motion Plus

    // The device and the command queue, under io. Lock order: stateLock before io.
    std::mutex io;
    WiiDevice* device;
    Step steps[MaxSteps];
    int stepCount;
    bool waiting; // steps[0] was sent and waits for its answer
    Clock::time_point sentAt;
    uint8_t readData[32];
    int readGot;
    uint32_t nextSequence;
    int reportType, irMode;
    bool continuous;

    std::atomic<bool> rumbleBit, stop, writeFailed, continuousNow, silenceRestart;
    WiiReader* reader;
    Clock::time_point lastReport, lastPoll; // reading thread only

    std::mutex phaseLock;
    std::condition_variable phaseChanged;
    Phase phase;
};

namespace {

void raise(WiiRemote* r, uint32_t flags) {
    r->changes |= flags;
    r->reportFlags |= flags;
}

void callHandler(WiiRemote* r) {
    if (r->handler && (r->reportFlags & r->triggerMask)) r->handler(r, r->reportFlags, r->user);
    r->reportFlags = 0;
}

void setPhase(WiiRemote* r, Phase p) {
    std::lock_guard<std::mutex> l(r->phaseLock);
    r->phase = p;
    r->phaseChanged.notify_all();
}

Phase phaseOf(WiiRemote* r) {
    std::lock_guard<std::mutex> l(r->phaseLock);
    return r->phase;
}

// Queue ------------------------------------------------------------------------------------------

Step sendStep(std::initializer_list<uint8_t> bytes, bool immediate = false) {
    Step s{};
    for (uint8_t b : bytes)
        s.bytes[s.length++] = b;
    s.kind = StepKind::Send;
    s.immediate = immediate;
    return s;
}

Step writeStep(uint32_t address, std::initializer_list<uint8_t> data, Purpose purpose, uint32_t sequence) {
    Step s{};
    s.bytes[0] = 0x16;
    s.bytes[1] = 0x04; // register space
    s.bytes[2] = uint8_t(address >> 16);
    s.bytes[3] = uint8_t(address >> 8);
    s.bytes[4] = uint8_t(address);
    int n = 0;
    for (uint8_t b : data)
        if (n < 16) s.bytes[6 + n++] = b;
    s.bytes[5] = uint8_t(n);
    s.length = WiiReportSize;
    s.kind = StepKind::Write;
    s.purpose = purpose;
    s.sequence = sequence;
    return s;
}

Step readStep(bool registers, uint32_t address, int size, Purpose purpose, uint32_t sequence) {
    Step s{};
    s.bytes[0] = 0x17;
    s.bytes[1] = registers ? 0x04 : 0x00;
    s.bytes[2] = uint8_t(address >> 16);
    s.bytes[3] = uint8_t(address >> 8);
    s.bytes[4] = uint8_t(address);
    s.bytes[5] = uint8_t(size >> 8);
    s.bytes[6] = uint8_t(size);
    s.length = 7;
    s.kind = StepKind::Read;
    s.purpose = purpose;
    s.sequence = sequence;
    s.address = uint16_t(address);
    s.size = size;
    return s;
}

// io held.
void enqueueLocked(WiiRemote* r, const Step& s) {
    if (!r->device || r->stepCount == MaxSteps) return;
    r->steps[r->stepCount++] = s;
}

void enqueue(WiiRemote* r, const Step& s) {
    std::lock_guard<std::mutex> l(r->io);
    enqueueLocked(r, s);
}

uint32_t newSequence(WiiRemote* r) {
    std::lock_guard<std::mutex> l(r->io);
    r->nextSequence = r->nextSequence + 1 == 0 ? 1 : r->nextSequence + 1;
    return r->nextSequence;
}

void removeStep(WiiRemote* r, int i) {
    std::memmove(&r->steps[i], &r->steps[i + 1], sizeof(Step) * size_t(r->stepCount - i - 1));
    r->stepCount -= 1;
}

// io held. The failed step is gone already; drop the rest of its sequence.
void abortSequence(WiiRemote* r, uint32_t sequence) {
    if (sequence == 0) return;
    for (int i = 0; i < r->stepCount;) {
        if (r->steps[i].sequence == sequence)
            removeStep(r, i);
        else
            ++i;
    }
}

// io held. The motor bit goes into every report, or the motor stops.
bool writeStepNow(WiiRemote* r, Step& s) {
    s.bytes[1] = uint8_t((s.bytes[1] & ~0x01) | (r->rumbleBit ? 0x01 : 0x00));
    if (wiiDeviceWrite(r->device, s.bytes, s.length) >= 0) return true;
    r->writeFailed = true;
    r->stepCount = 0;
    r->waiting = false;
    return false;
}

void pump(WiiRemote* r) {
    std::lock_guard<std::mutex> l(r->io);
    while (r->device && !r->writeFailed && r->stepCount > 0) {
        if (r->waiting) {
            for (int i = 1; i < r->stepCount;) {
                if (!r->steps[i].immediate) {
                    ++i;
                    continue;
                }
                if (!writeStepNow(r, r->steps[i])) return;
                removeStep(r, i);
            }
            return;
        }
        Step& s = r->steps[0];
        if (!writeStepNow(r, s)) return;
        if (s.kind == StepKind::Send) {
            removeStep(r, 0);
            continue;
        }
        r->waiting = true;
        r->sentAt = Clock::now();
        r->readGot = 0;
        return;
    }
}

// The reading thread sends what is queued itself once the current report is parsed.
void pumpFromCaller(WiiRemote* r) {
    if (readingFor != r) pump(r);
}

void queueMotionPlusPoll(WiiRemote* r) {
    enqueue(r, readStep(true, 0xA600FA, 6, Purpose::MotionPlusPoll, 0));
}

// Answers ----------------------------------------------------------------------------------------

// io held: completes steps[0] with an answer.
Answer finishHead(WiiRemote* r, bool ok, uint8_t error) {
    Step& s = r->steps[0];
    Answer a{};
    a.purpose = s.purpose;
    a.ok = ok;
    a.error = error;
    a.size = r->readGot;
    std::memcpy(a.data, r->readData, sizeof a.data);
    uint32_t sequence = s.sequence;
    removeStep(r, 0);
    r->waiting = false;
    if (!ok) abortSequence(r, sequence);
    return a;
}

// The kernel driver, when bound, reads and writes too: only answers that match what we wait for
// count, reads by their address; the others are ignored.
bool takeAnswer(WiiRemote* r, const uint8_t* p, int n, Answer* out) {
    std::lock_guard<std::mutex> l(r->io);
    if (!r->waiting || r->stepCount == 0) return false;
    const Step& s = r->steps[0];
    if (p[0] == 0x22) {
        if (s.kind != StepKind::Write || n < 5 || p[3] != 0x16) return false;
        *out = finishHead(r, p[4] == 0, p[4]);
        return true;
    }
    if (s.kind != StepKind::Read || n < 6) return false;
    uint16_t address = uint16_t(p[4] << 8 | p[5]);
    if (address != uint16_t(s.address + r->readGot)) return false;
    uint8_t error = p[3] & 0x0F;
    if (error != 0) {
        *out = finishHead(r, false, error);
        return true;
    }
    int size = (p[3] >> 4) + 1;
    int room = s.size - r->readGot;
    if (size > room) size = room;
    if (r->readGot + size > int(sizeof r->readData)) size = int(sizeof r->readData) - r->readGot;
    if (size > n - 6) size = n - 6;
    if (size > 0) std::memcpy(r->readData + r->readGot, p + 6, size_t(size));
    r->readGot += size > 0 ? size : 0;
    if (r->readGot < s.size && size > 0) return false; // more packets to come
    *out = finishHead(r, r->readGot >= s.size, 0);
    return true;
}

void identified(WiiRemote* r, int type) {
    WiiRemoteState& st = r->live;
    st.attachmentPresent = true;
    st.attachmentType = type;
    r->activating = false;
    switch (type) {
    case WiiAttachment::Nunchuk:
        raise(r, WiiChange::NunchukReady);
        break;
    case WiiAttachment::Classic:
        raise(r, WiiChange::ClassicReady);
        break;
    case WiiAttachment::BalanceBoard:
        raise(r, WiiChange::BalanceBoardReady);
        break;
    case WiiAttachment::MotionPlus:
        st.motionPlusDetected = true;
        st.motionPlusEnabled = true;
        r->passThroughPlugged = false;
        raise(r, WiiChange::MotionPlusReady);
        break;
    default:
        raise(r, WiiChange::OtherAttachmentReady);
        break;
    }
}

// stateLock held.
void handleAnswer(WiiRemote* r, const Answer& a) {
    WiiRemoteState& st = r->live;
    switch (a.purpose) {
    case Purpose::Calibration:
        if (!a.ok) {
            r->calibrationFailed = true;
            break;
        }
        r->calibration = wiiChooseCalibration(a.data, a.data + 10);
        r->calibrated = true;
        break;
    case Purpose::ExtensionInit:
        // Something is there (the status says so) but will not take the set-up: half inserted.
        if (!a.ok && r->extensionBit) identified(r, WiiAttachment::Unknown);
        break;
    case Purpose::ExtensionId: {
        if (!a.ok || !r->extensionBit) {
            r->activating = false;
            break;
        }
        int type = wiiAttachmentFromId(a.data);
        if (type == WiiAttachment::None) {
            r->activating = false;
            break;
        }
        identified(r, type);
        break;
    }
    case Purpose::MotionPlusPoll: {
        if (a.ok && wiiIsInactiveMotionPlusId(a.data)) {
            if (!st.motionPlusDetected) {
                st.motionPlusDetected = true;
                raise(r, WiiChange::MotionPlusDetected);
            }
        } else if (!a.ok && a.error == 7 && st.motionPlusDetected && !st.motionPlusEnabled &&
                   !r->activating) {
            st.motionPlusDetected = false;
            raise(r, WiiChange::MotionPlusGone);
        }
        break;
    }
    case Purpose::MotionPlusOn:
        if (!a.ok) r->activating = false;
        break;
    default:
        break;
    }
}

// Reports ----------------------------------------------------------------------------------------

void extensionPlugged(WiiRemote* r) {
    if (r->activating) {
        // The Motion Plus we switched on: it is set up already, and the usual set-up would
        // switch it off again.
        enqueue(r, readStep(true, 0xA400FA, 6, Purpose::ExtensionId, 0));
        return;
    }
    uint32_t seq = newSequence(r);
    enqueue(r, writeStep(0xA400F0, {0x55}, Purpose::ExtensionInit, seq));
    enqueue(r, writeStep(0xA400FB, {0x00}, Purpose::ExtensionInit, seq));
    enqueue(r, readStep(true, 0xA400FA, 6, Purpose::ExtensionId, seq));
}

void extensionUnplugged(WiiRemote* r) {
    WiiRemoteState& st = r->live;
    int was = st.attachmentType;
    bool wasPresent = st.attachmentPresent;
    st.attachmentPresent = false;
    st.attachmentType = WiiAttachment::None;
    raise(r, WiiChange::AttachmentRemoved);
    if (was == WiiAttachment::MotionPlus) {
        st.motionPlusEnabled = false;
        r->passThroughPlugged = false;
    } else if (wasPresent && st.motionPlusDetected) {
        raise(r, WiiChange::MotionPlusAttachmentRemoved); // it sat in the Motion Plus
    }
    if (!r->activating) queueMotionPlusPoll(r); // is a Motion Plus still there?
}

void handleStatus(WiiRemote* r, const uint8_t* p) {
    WiiRemoteState& st = r->live;
    int leds = p[3] >> 4;
    if (leds != st.leds || p[6] != st.battery) {
        st.leds = leds;
        st.battery = p[6];
        raise(r, WiiChange::Status);
    }
    // After a status report the remote sends no data until it is told the report type again
    // (the kernel driver, when bound, also sends its own choice then; ours goes after it).
    {
        std::lock_guard<std::mutex> l(r->io);
        enqueueLocked(r, sendStep({0x12, uint8_t(r->continuous ? 0x04 : 0x00), uint8_t(r->reportType)}));
    }
    bool extension = (p[3] & 0x02) != 0;
    if (extension == r->extensionBit) return;
    r->extensionBit = extension;
    if (extension)
        extensionPlugged(r);
    else
        extensionUnplugged(r);
}

void handleData(WiiRemote* r, const uint8_t* p, int n) {
    WiiRemoteState& st = r->live;
    int type = p[0];
    if ((type == 0x31 || type == 0x33 || type == 0x35 || type == 0x37) && n >= 6) {
        float a[3];
        for (int axis = 0; axis < 3; ++axis)
            a[axis] = r->calibrated
                          ? wiiAccel(p[3 + axis], r->calibration.zero[axis], r->calibration.oneG[axis])
                          : 0.0f;
        if (a[0] != st.accelX || a[1] != st.accelY || a[2] != st.accelZ) {
            st.accelX = a[0];
            st.accelY = a[1];
            st.accelZ = a[2];
            raise(r, WiiChange::Acceleration);
        }
        wiiTrackOrientation(r->orientation, a[0], a[1], a[2]);
        if (r->orientation.pitch != st.pitch || r->orientation.roll != st.roll) {
            st.pitch = r->orientation.pitch;
            st.roll = r->orientation.roll;
            raise(r, WiiChange::Orientation);
        }
    }
    int at = type == 0x32 || type == 0x34 ? 3
             : type == 0x35               ? 6
             : type == 0x36               ? 13
             : type == 0x37               ? 16
             : type == 0x3d               ? 1
                                          : 0;
    if (at && n >= at + 6 && st.motionPlusEnabled) {
        const uint8_t* e = p + at;
        bool mpData = (e[5] & 0x02) != 0;
        bool plugged = (e[4] & 0x01) != 0;
        if (mpData && plugged != r->passThroughPlugged) {
            r->passThroughPlugged = plugged;
            raise(r,
                  plugged ? WiiChange::MotionPlusAttachmentPlugged : WiiChange::MotionPlusAttachmentRemoved);
        }
    }
}

// stateLock held.
void dispatch(WiiRemote* r, const uint8_t* p, int n) {
    int id = p[0];
    bool hasButtons = id == 0x20 || id == 0x21 || id == 0x22 || (id >= 0x30 && id <= 0x3f && id != 0x3d);
    if (hasButtons && n >= 3) {
        uint16_t word = wiiButtonWord(p);
        if (word != r->live.buttons) {
            r->live.buttons = word;
            raise(r, WiiChange::Buttons);
        }
    }
    if (id == 0x20 && n >= 7) {
        handleStatus(r, p);
    } else if (id == 0x21 || id == 0x22) {
        Answer a;
        if (takeAnswer(r, p, n, &a)) handleAnswer(r, a);
    } else if (id >= 0x30 && id <= 0x3f) {
        handleData(r, p, n);
    }
}

// Connection -------------------------------------------------------------------------------------

void clearState(WiiRemote* r) {
    r->live = WiiRemoteState{};
    r->calibrated = false;
    r->calibrationFailed = false;
    r->orientation = WiiOrientation{};
    r->extensionBit = false;
    r->activating = false;
    r->passThroughPlugged = false;
    r->rumbleBit = false;
}

void closeDevice(WiiRemote* r) {
    std::lock_guard<std::mutex> l(r->io);
    if (r->device) wiiDeviceClose(r->device);
    r->device = nullptr;
    r->stepCount = 0;
    r->waiting = false;
}

// The remote stopped answering: from the next refresh on it reads as released and disconnected.
void lose(WiiRemote* r) {
    {
        std::lock_guard<std::recursive_mutex> l(r->stateLock);
        uint32_t flags = WiiChange::ConnectionLost | (r->live.buttons ? WiiChange::Buttons : 0);
        clearState(r);
        r->reportFlags = 0;
        raise(r, flags);
        callHandler(r);
    }
    closeDevice(r);
    if (phaseOf(r) == Phase::Connecting) setPhase(r, Phase::Failed);
}

void housekeeping(WiiRemote* r, Clock::time_point now) {
    std::lock_guard<std::recursive_mutex> l(r->stateLock);
    r->reportFlags = 0;
    Answer a{};
    bool late = false;
    bool idle = false;
    {
        std::lock_guard<std::mutex> q(r->io);
        if (r->waiting && now - r->sentAt > AnswerLimit) {
            a = finishHead(r, false, 0xFF);
            late = true;
        }
        idle = r->stepCount == 0;
    }
    if (late) handleAnswer(r, a);
    if (r->activating && now - r->activatingSince > ActivationLimit) r->activating = false;
    if (idle && r->live.connected && !r->live.motionPlusEnabled && !r->activating &&
        now - r->lastPoll >= MotionPlusPollInterval && phaseOf(r) == Phase::Ready) {
        r->lastPoll = now;
        queueMotionPlusPoll(r);
    }
    callHandler(r);
}

void updatePhase(WiiRemote* r) {
    if (phaseOf(r) != Phase::Connecting) return;
    bool failed, done;
    {
        std::lock_guard<std::recursive_mutex> l(r->stateLock);
        std::lock_guard<std::mutex> q(r->io);
        failed = r->calibrationFailed;
        done = r->calibrated && r->stepCount == 0;
    }
    if (failed)
        setPhase(r, Phase::Failed);
    else if (done)
        setPhase(r, Phase::Ready);
}

// One turn of the reading: a report (or none within timeoutMs) parsed, then the queue's upkeep.
// Gives 1 when a report came, 0 when none did, -1 when the session has ended.
int readOnce(WiiRemote* r, int timeoutMs) {
    if (r->stop) return -1;
    uint8_t buffer[WiiReportSize];
    int n = wiiDeviceRead(r->device, buffer, WiiReportSize, timeoutMs);
    Clock::time_point now = Clock::now();
    if (r->silenceRestart.exchange(false)) r->lastReport = now;
    if (n < 0) {
        lose(r);
        return -1;
    }
    if (n > 0) {
        r->lastReport = now;
        std::lock_guard<std::recursive_mutex> l(r->stateLock);
        r->reportFlags = 0;
        dispatch(r, buffer, n);
        callHandler(r);
    } else if (r->continuousNow && now - r->lastReport > SilenceLimit) {
        lose(r);
        return -1;
    }
    housekeeping(r, now);
    pump(r);
    if (r->writeFailed) {
        lose(r);
        return -1;
    }
    updatePhase(r);
    return n > 0 ? 1 : 0;
}

void readerLoop(WiiRemote* r) {
    readingFor = r;
    while (readOnce(r, ReadPollMs) >= 0) {
    }
    readingFor = nullptr;
}

// Where the kit reads on the main loop: every report that has come in, then the queue's upkeep.
void readQueued(WiiRemote* r) {
    if (!r->device || r->stop) return;
    readingFor = r;
    while (readOnce(r, 0) > 0) {
    }
    readingFor = nullptr;
}

void stopReader(WiiRemote* r) {
    r->stop = true;
    wiiReaderJoin(r->reader);
    r->reader = nullptr;
}

bool startSession(WiiRemote* r, WiiDevice* device) {
    {
        std::lock_guard<std::recursive_mutex> l(r->stateLock);
        clearState(r);
        r->live.connected = true;
        r->changes = WiiChange::Connected;
        r->reportFlags = 0;
    }
    {
        std::lock_guard<std::mutex> q(r->io);
        r->device = device;
        r->stepCount = 0;
        r->waiting = false;
        r->reportType = 0x30;
        r->continuous = false;
        r->irMode = 0;
    }
    r->stop = false;
    r->writeFailed = false;
    r->continuousNow = false;
    r->silenceRestart = false;
    setPhase(r, Phase::Connecting);

    enqueue(r, sendStep({0x15, 0x00}));                               // status: extension?
    enqueue(r, readStep(false, 0x0016, 20, Purpose::Calibration, 0)); // both calibration blocks
    queueMotionPlusPoll(r);
    pump(r);
    r->lastReport = Clock::now();
    r->lastPoll = r->lastReport;
    r->reader = wiiReaderStart(readerLoop, r);

    // Read on the main loop, the remote's answers come in the frames after this one: the device is
    // open, and its set-up goes on from there.
    Phase p = Phase::Ready;
    if (r->reader) {
        std::unique_lock<std::mutex> l(r->phaseLock);
        r->phaseChanged.wait_for(l, ConnectLimit, [r] { return r->phase != Phase::Connecting; });
        p = r->phase;
    }
    bool ok = p == Phase::Ready;
    if (p == Phase::Connecting) {
        // Answered, but an attachment's set-up is still on its way: that goes on in the background.
        std::lock_guard<std::recursive_mutex> l(r->stateLock);
        ok = r->calibrated;
    }
    if (!ok) {
        stopReader(r);
        closeDevice(r);
        std::lock_guard<std::recursive_mutex> l(r->stateLock);
        clearState(r);
        r->readable = WiiRemoteState{};
        r->changes = 0;
        setPhase(r, Phase::Idle);
        return false;
    }
    setPhase(r, Phase::Ready);
    std::lock_guard<std::recursive_mutex> l(r->stateLock);
    r->readable = r->live;
    return true;
}

bool connected(WiiRemote* r) {
    std::lock_guard<std::recursive_mutex> l(r->stateLock);
    return r->live.connected;
}

} // namespace

// Interface ---------------------------------------------------------------------------------------

WiiRemote* createWiiRemote() {
    wiiFineTimerBegin();
    WiiRemote* r = new WiiRemote();
    r->live = WiiRemoteState{};
    r->readable = WiiRemoteState{};
    r->changes = 0;
    r->handler = nullptr;
    r->device = nullptr;
    r->reader = nullptr;
    r->stepCount = 0;
    r->waiting = false;
    r->nextSequence = 0;
    r->reportType = 0x30;
    r->irMode = 0;
    r->continuous = false;
    r->phase = Phase::Idle;
    clearState(r);
    r->stop = false;
    r->writeFailed = false;
    r->continuousNow = false;
    r->silenceRestart = false;
    return r;
}

void destroyWiiRemote(WiiRemote* remote) {
    if (!remote) return;
    wiiDisconnect(remote);
    delete remote;
    wiiFineTimerEnd();
}

bool wiiConnect(WiiRemote* remote) {
    if (!remote || readingFor == remote) return false;
    wiiDisconnect(remote);
    // On Windows a remote that went out of range can keep its HID node: try the next one then.
    for (int skip = 0; skip < MaxCandidates; ++skip) {
        bool exhausted = false;
        WiiDevice* device = wiiDeviceOpen(skip, &exhausted);
        if (exhausted) break;
        if (!device) continue;
        if (startSession(remote, device)) {
            // The game starts driving the remote right after this; the pause lets the remote's
            // first reports after the set-up come in before it does.
            sleepMs(SettlePauseMs);
            return true;
        }
    }
    return false;
}

void wiiDisconnect(WiiRemote* remote) {
    if (!remote) return;
    if (readingFor == remote) {
        remote->stop = true; // from the change handler: the thread ends after it returns
        return;
    }
    stopReader(remote);
    closeDevice(remote);
    std::lock_guard<std::recursive_mutex> l(remote->stateLock);
    clearState(remote);
    remote->readable = WiiRemoteState{};
    remote->changes = 0;
    setPhase(remote, Phase::Idle);
}

void wiiSetLeds(WiiRemote* remote, int mask) {
    if (!remote || !connected(remote)) return;
    enqueue(remote, sendStep({0x11, uint8_t((mask & 0x0F) << 4)}, true));
    pumpFromCaller(remote);
}

void wiiSetRumble(WiiRemote* remote, bool on) {
    if (!remote) return;
    {
        std::lock_guard<std::recursive_mutex> l(remote->stateLock);
        if (!remote->live.connected || remote->live.rumbling == on) return;
        remote->live.rumbling = on;
        remote->rumbleBit = on;
        remote->changes |= WiiChange::Rumble;
    }
    enqueue(remote, sendStep({0x10, 0x00}, true)); // the bit itself is added when it is sent
    pumpFromCaller(remote);
}

void wiiSetReportType(WiiRemote* remote, int reportType, bool continuous, int irMode) {
    if (!remote || reportType < 0x30 || reportType > 0x3f) return;
    if (irMode != 0 && irMode != 1 && irMode != 3 && irMode != 5) return;
    if (!connected(remote)) return;
    uint32_t seq = newSequence(remote);
    {
        std::lock_guard<std::mutex> q(remote->io);
        if (irMode == 0 && remote->irMode != 0) {
            enqueueLocked(remote, sendStep({0x13, 0x00}));
            enqueueLocked(remote, sendStep({0x1a, 0x00}));
        } else if (irMode != 0) {
            enqueueLocked(remote, sendStep({0x13, 0x04}));
            enqueueLocked(remote, sendStep({0x1a, 0x04}));
            enqueueLocked(remote, writeStep(0xB00030, {0x08}, Purpose::Ir, seq));
            enqueueLocked(remote, writeStep(0xB00000, {0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0xAA, 0x00, 0x64},
                                            Purpose::Ir, seq));
            enqueueLocked(remote, writeStep(0xB0001A, {0x63, 0x03}, Purpose::Ir, seq));
            enqueueLocked(remote, writeStep(0xB00033, {uint8_t(irMode)}, Purpose::Ir, seq));
            enqueueLocked(remote, writeStep(0xB00030, {0x08}, Purpose::Ir, seq));
        }
        // The report type goes out even when the camera's set-up failed, so data keeps coming.
        enqueueLocked(remote, sendStep({0x12, uint8_t(continuous ? 0x04 : 0x00), uint8_t(reportType)}));
        remote->reportType = reportType;
        remote->continuous = continuous;
        remote->irMode = irMode;
    }
    remote->continuousNow = continuous;
    remote->silenceRestart = true;
    pumpFromCaller(remote);
}

void wiiEnableMotionPlus(WiiRemote* remote, bool enable) {
    if (!remote) return;
    {
        std::lock_guard<std::recursive_mutex> l(remote->stateLock);
        const WiiRemoteState& st = remote->live;
        if (!st.connected) return;
        if (enable) {
            if (st.motionPlusEnabled || remote->activating || !st.motionPlusDetected) return;
            remote->activating = true;
            remote->activatingSince = Clock::now();
            uint32_t seq = newSequence(remote);
            enqueue(remote, writeStep(0xA600F0, {0x55}, Purpose::MotionPlusOn, seq));
            enqueue(remote, writeStep(0xA600FE, {0x04}, Purpose::MotionPlusOn, seq));
        } else {
            if (!st.motionPlusEnabled) return;
            enqueue(remote, writeStep(0xA400F0, {0x55}, Purpose::MotionPlusOff, 0));
        }
    }
    pumpFromCaller(remote);
}

void wiiSetChangeHandler(WiiRemote* remote, WiiChangeHandler handler, uint32_t triggerMask, void* user) {
    if (!remote) return;
    std::lock_guard<std::recursive_mutex> l(remote->stateLock);
    remote->handler = handler;
    remote->triggerMask = triggerMask;
    remote->user = user;
}

uint32_t wiiRefresh(WiiRemote* remote) {
    if (!remote) return 0;
    if (!remote->reader) readQueued(remote);
    std::lock_guard<std::recursive_mutex> l(remote->stateLock);
    if (remote->changes == 0) return 0;
    remote->readable = remote->live;
    uint32_t flags = remote->changes;
    remote->changes = 0;
    return flags;
}

const WiiRemoteState& wiiState(const WiiRemote* remote) {
    return remote->readable;
}
const WiiRemoteState& wiiLiveState(const WiiRemote* remote) {
    return remote->live;
}
