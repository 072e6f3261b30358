// Decoding of picture files on a few worker threads. A stage or a menu loads a score of pictures in
// one frame, and decoding them is what costs: the loads hand their files to the workers and go on;
// the first draw of a picture takes the decoded pixels (or decodes them itself if no worker has
// started yet) and makes the textures on the drawing thread. Only pixels are made here.
#include "platform/platform_sdl.h"

#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct DecodeJob {
    const std::vector<uint8_t>* bytes; // owned by the picture, unchanged while the job lives
    DecodedPixels result;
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
    std::unique_lock<std::mutex> hold(decoders.lock);
    for (;;) {
        decoders.work.wait(hold, [] { return decoders.stopping || !decoders.queue.empty(); });
        if (decoders.stopping) return;
        DecodeJob* job = decoders.queue.front();
        decoders.queue.pop_front();
        job->state = DecodeJob::Running;
        hold.unlock();
        DecodedPixels result = decodePixels(*job->bytes);
        hold.lock();
        job->result = result;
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

} // namespace

DecodedPixels decodePixels(const std::vector<uint8_t>& bytes) {
    DecodedPixels out{nullptr, nullptr};
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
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
    startWorkers();
    auto* job = new DecodeJob{bytes, {nullptr, nullptr}, DecodeJob::Queued};
    {
        std::lock_guard<std::mutex> hold(decoders.lock);
        decoders.queue.push_back(job);
    }
    decoders.work.notify_one();
    return job;
}

DecodedPixels finishDecode(DecodeJob* job) {
    std::unique_lock<std::mutex> hold(decoders.lock);
    if (job->state == DecodeJob::Queued) {
        // Needed now and not started: decoded here rather than waiting behind the others.
        decoders.queue.erase(std::find(decoders.queue.begin(), decoders.queue.end(), job));
        hold.unlock();
        DecodedPixels result = decodePixels(*job->bytes);
        delete job;
        return result;
    }
    decoders.finished.wait(hold, [job] { return job->state == DecodeJob::Done; });
    DecodedPixels result = job->result;
    hold.unlock();
    delete job;
    return result;
}

void cancelDecode(DecodeJob* job) {
    {
        std::lock_guard<std::mutex> hold(decoders.lock);
        auto queued = std::find(decoders.queue.begin(), decoders.queue.end(), job);
        if (queued != decoders.queue.end()) {
            decoders.queue.erase(queued);
            delete job;
            return;
        }
    }
    DecodedPixels result = finishDecode(job);
    if (result.pixels) SDL_FreeSurface(result.pixels);
    if (result.opaquePixels) SDL_FreeSurface(result.opaquePixels);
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
