// Decoding of picture and sound files on a few worker threads. A stage or a menu loads a score of
// pictures and sounds in one frame, and decoding them is what costs: the loads hand their files to
// the workers and go on; the first draw of a picture takes the decoded pixels (or decodes them itself
// if no worker has started yet) and makes the textures on the drawing thread, the first use of a
// sound takes its decoding. Only pixels and samples are made here.
#include "platform/platform_sdl.h"

#include <SDL_image.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct DecodeJob {
    const std::vector<uint8_t>* bytes; // owned by the picture, unchanged while the job lives
    DecodedPixels result;
    // A file of another kind: decodeOther(data, size) makes `other`.
    void* (*decodeOther)(const uint8_t* data, size_t size);
    const uint8_t* data;
    size_t size;
    void* other;
    enum State { Queued, Running, Done } state;
};

namespace {

struct Decoders {
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable finished;
    std::deque<DecodeJob*> queue;
    std::vector<std::thread> threads;
    bool stopping;
};
Decoders decoders;

void runWorker() {
#if defined(__linux__)
    // Below the drawing thread: a load hands its files over and its frames go on at full pace.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#endif
    std::unique_lock<std::mutex> hold(decoders.lock);
    for (;;) {
        decoders.work.wait(hold, [] { return decoders.stopping || !decoders.queue.empty(); });
        if (decoders.stopping) return;
        DecodeJob* job = decoders.queue.front();
        decoders.queue.pop_front();
        job->state = DecodeJob::Running;
        hold.unlock();
        DecodedPixels result{nullptr, nullptr};
        void* other = nullptr;
        if (job->decodeOther)
            other = job->decodeOther(job->data, job->size);
        else
            result = decodePixels(*job->bytes);
        hold.lock();
        job->result = result;
        job->other = other;
        job->state = DecodeJob::Done;
        decoders.finished.notify_all();
    }
}

void startWorkers() {
    if (!decoders.threads.empty()) return;
    unsigned cores = std::thread::hardware_concurrency();
    unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
    decoders.stopping = false;
    for (unsigned i = 0; i < count; ++i)
        decoders.threads.emplace_back(runWorker);
}

void queue(DecodeJob* job) {
    startWorkers();
    {
        std::lock_guard<std::mutex> hold(decoders.lock);
        decoders.queue.push_back(job);
    }
    decoders.work.notify_one();
}

// Takes the job out of the queue when no worker has started it (true); otherwise waits until it is done.
bool unqueueOrWait(DecodeJob* job) {
    std::unique_lock<std::mutex> hold(decoders.lock);
    if (job->state == DecodeJob::Queued) {
        decoders.queue.erase(std::find(decoders.queue.begin(), decoders.queue.end(), job));
        return true;
    }
    decoders.finished.wait(hold, [job] { return job->state == DecodeJob::Done; });
    return false;
}

} // namespace

namespace {

uint32_t bigEndian32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}
uint32_t littleEndian32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

enum class PictureKind { Refused, Png, Bmp };

// The picture's kind when its header states a size we take. Pictures are PNG files; BMP, the
// platform's own format, is taken as well. Other kinds cannot be measured before decoding.
PictureKind measuredKind(const std::vector<uint8_t>& bytes) {
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t* b = bytes.data();
    if (bytes.size() >= 24 && std::memcmp(b, pngSignature, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0)
        return saneImageSize(bigEndian32(b + 16), bigEndian32(b + 20)) ? PictureKind::Png
                                                                       : PictureKind::Refused;
    if (bytes.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        uint32_t width, height;
        if (littleEndian32(b + 14) == 12) { // the old OS/2 header: 16-bit sizes
            width = uint32_t(b[18]) | uint32_t(b[19]) << 8;
            height = uint32_t(b[20]) | uint32_t(b[21]) << 8;
        } else {
            const int64_t w = int32_t(littleEndian32(b + 18)), h = int32_t(littleEndian32(b + 22));
            width = uint32_t(w < 0 ? -w : w); // a negative height is a top-down picture
            height = uint32_t(h < 0 ? -h : h);
        }
        return saneImageSize(width, height) ? PictureKind::Bmp : PictureKind::Refused;
    }
    return PictureKind::Refused;
}

} // namespace

bool saneImageSize(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
           uint64_t(width) * height <= MaxImagePixels;
}

DecodedPixels decodePixels(const std::vector<uint8_t>& bytes) {
    DecodedPixels out{nullptr, nullptr};
    const PictureKind kind = measuredKind(bytes);
    if (kind == PictureKind::Refused) return out;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    SDL_Surface* loaded = !rw ? nullptr : kind == PictureKind::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadBMP_RW(rw);
    if (rw) SDL_RWclose(rw);
    if (!loaded) return out;
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!surface) return out;

    bool hasTransparency = false;
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h && !hasTransparency; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                                size_t(y) * size_t(surface->pitch));
        for (int x = 0; x < surface->w; ++x)
            if ((row[x] >> 24) != 0xFF) {
                hasTransparency = true;
                break;
            }
    }
    SDL_UnlockSurface(surface);
    out.pixels = surface;
    if (!hasTransparency) return out;

    // Drawn without transparency, an image shows its colours and ignores its alpha.
    SDL_Surface* opaque = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!opaque) {
        SDL_FreeSurface(surface);
        out.pixels = nullptr;
        return out;
    }
    SDL_LockSurface(opaque);
    for (int y = 0; y < opaque->h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(opaque->pixels) +
                                                    size_t(y) * size_t(opaque->pitch));
        for (int x = 0; x < opaque->w; ++x)
            row[x] |= 0xFF000000u;
    }
    SDL_UnlockSurface(opaque);
    out.opaquePixels = opaque;
    return out;
}

DecodeJob* startDecode(const std::vector<uint8_t>* bytes) {
    auto* job = new DecodeJob{bytes, {nullptr, nullptr}, nullptr, nullptr, 0, nullptr, DecodeJob::Queued};
    queue(job);
    return job;
}

DecodedPixels finishDecode(DecodeJob* job) {
    // Needed now and not started: decoded here rather than waiting behind the others.
    DecodedPixels result = unqueueOrWait(job) ? decodePixels(*job->bytes) : job->result;
    delete job;
    return result;
}

void cancelDecode(DecodeJob* job) {
    if (!unqueueOrWait(job)) {
        if (job->result.pixels) SDL_FreeSurface(job->result.pixels);
        if (job->result.opaquePixels) SDL_FreeSurface(job->result.opaquePixels);
    }
    delete job;
}

DecodeJob* startDecodeOther(const uint8_t* data, size_t size, void* (*decode)(const uint8_t*, size_t)) {
    auto* job = new DecodeJob{nullptr, {nullptr, nullptr}, decode, data, size, nullptr, DecodeJob::Queued};
    queue(job);
    return job;
}

void* finishDecodeOther(DecodeJob* job) {
    void* result = unqueueOrWait(job) ? job->decodeOther(job->data, job->size) : job->other;
    delete job;
    return result;
}

void* cancelDecodeOther(DecodeJob* job) {
    void* result = unqueueOrWait(job) ? nullptr : job->other;
    delete job;
    return result;
}

void stopDecoders() {
    {
        std::lock_guard<std::mutex> hold(decoders.lock);
        decoders.stopping = true;
    }
    decoders.work.notify_all();
    for (std::thread& t : decoders.threads)
        t.join();
    decoders.threads.clear();
    decoders.stopping = false;
}
