// In the browser there are no worker threads: a picture or a sound is decoded on the main loop when
// it is first needed, which is where a worker's result would have been taken anyway.
#include "platform/platform_sdl.h"

struct DecodeJob {
    const std::vector<uint8_t>* bytes;
    void* (*decodeOther)(const uint8_t* data, size_t size);
    const uint8_t* data;
    size_t size;
};

DecodeJob* startDecode(const std::vector<uint8_t>* bytes) {
    return new DecodeJob{bytes, nullptr, nullptr, 0};
}

DecodedPixels finishDecode(DecodeJob* job) {
    DecodedPixels result = decodePixels(*job->bytes);
    delete job;
    return result;
}

void cancelDecode(DecodeJob* job) {
    delete job;
}

DecodeJob* startDecodeOther(const uint8_t* data, size_t size, void* (*decode)(const uint8_t*, size_t)) {
    return new DecodeJob{nullptr, decode, data, size};
}

void* finishDecodeOther(DecodeJob* job) {
    void* result = job->decodeOther(job->data, job->size);
    delete job;
    return result;
}

void* cancelDecodeOther(DecodeJob* job) {
    delete job;
    return nullptr;
}

void stopDecoders() {}
