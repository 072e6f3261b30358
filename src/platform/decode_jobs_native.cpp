// Decoding of picture and sound files on a few worker threads. A stage or a menu loads a score of
// pictures and sounds in one frame, and decoding them is what costs: the loads hand their files to
// the workers and go on; the first draw of a picture takes the decoded pixels (or decodes them itself
// if no worker has started yet) and makes the textures on the drawing thread, the first use of a
// sound takes its decoding. Only pixels and samples are made here.
#include "platform/platform_sdl.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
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
