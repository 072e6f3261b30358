/*
 * Captures sound as data: a named pipe takes the place of the driver's output file, and what
 * arrives is collected as samples whose loudness can be measured. openMixerTap makes the pipe and
 * redirects the driver through environment variables, recordUntil appends to tap.samples, and
 * levelBetween reads them back. drainMixerTap then gives the descriptor to a thread that discards
 * the rest, so recording has to be finished by then. closeMixerTap waits for that thread and
 * restores the driver variable.
 */
#include "mixer_tap.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t FrameBytes = 4; // one stereo frame of 16-bit samples

// One read of whatever the pipe holds, up to `bytes`; false when the writer has closed it.
bool readSome(MixerTap& tap, size_t bytes) {
    std::vector<uint8_t> chunk(bytes);
    ssize_t got;
    do {
        got = read(tap.fd, chunk.data(), bytes);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    const size_t keep = size_t(got) / 2 * 2;
    const size_t old = tap.samples.size();
    tap.samples.resize(old + keep / 2);
    std::memcpy(tap.samples.data() + old, chunk.data(), keep);
    return true;
}

} // namespace

bool openMixerTap(MixerTap& tap, const std::string& pipePath, std::string& error) {
    if (mkfifo(pipePath.c_str(), 0600) != 0) {
        error = "mkfifo " + pipePath + ": " + std::strerror(errno);
        return false;
    }
    // Opened for reading first and without blocking, so that the driver's open for writing finds a
    // reader; reads block from then on.
    tap.fd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    if (tap.fd < 0) {
        error = "open " + pipePath + ": " + std::strerror(errno);
        return false;
    }
    // 4096 bytes are 1024 frames, about 23 ms at 44.1 kHz, so a writer that gets ahead soon
    // blocks.
    fcntl(tap.fd, F_SETPIPE_SZ, 4096);
    fcntl(tap.fd, F_SETFL, fcntl(tap.fd, F_GETFL) & ~O_NONBLOCK);
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    tap.hadDriver = driver != nullptr;
    tap.savedDriver = driver ? driver : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", pipePath.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    // Set last: closeMixerTap takes a non-empty path as the sign that there is a pipe to remove
    // and an environment to restore.
    tap.pipePath = pipePath;
    return true;
}

void recordUntil(MixerTap& tap, int64_t ms) {
    // Two samples per frame: 10 ms is 441 frames, so 882 samples.
    const size_t wanted = size_t(ms) * MixRate / 1000 * 2;
    while (!tap.writerGone && tap.samples.size() < wanted)
        if (!readSome(tap, (wanted - tap.samples.size()) * 2 + FrameBytes)) tap.writerGone = true;
}

void drainMixerTap(MixerTap& tap) {
    if (tap.fd < 0 || tap.drain.joinable()) return;
    tap.drain = std::thread([fd = tap.fd] {
        char sink[4096];
        while (true) {
            const ssize_t got = read(fd, sink, sizeof sink);
            if (got == 0 || (got < 0 && errno != EINTR)) return;
        }
    });
}

void closeMixerTap(MixerTap& tap) {
    // The thread ends when the writer closes its end or a read fails. Joining before close keeps
    // it from reading a closed descriptor.
    if (tap.drain.joinable()) tap.drain.join();
    if (tap.fd >= 0) close(tap.fd);
    tap.fd = -1;
    if (tap.pipePath.empty()) return;
    unlink(tap.pipePath.c_str());
    tap.pipePath.clear();
    if (tap.hadDriver)
        setenv("SDL_AUDIODRIVER", tap.savedDriver.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
}

double levelBetween(const MixerTap& tap, int64_t fromMs, int64_t toMs) {
    const size_t from = size_t(fromMs) * MixRate / 1000 * 2;
    const size_t to = std::min(tap.samples.size(), size_t(toMs) * MixRate / 1000 * 2);
    if (to <= from) return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(tap.samples[i]) * tap.samples[i];
    // A constant sample value of 16384 gives 0.5.
    return std::sqrt(sum / double(to - from)) / 32768.0;
}
