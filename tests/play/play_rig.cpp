#include "play_rig.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "player/cat.h"

PlayRig::PlayRig(const std::string& text, ControllerKind kind) : map{}, step{} {
    map.controllerKind = kind;
    map.stageNumber = 20;
    map.borderTimeMs = 100000;
    parseStageBytes(map, reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    map.finalStage = true;
    step.map = &map;
    step.mode = 2; // a set run: nothing is recorded
    step.kind = kind;
    step.rumbleFrames = -1;
}

PlayRig::~PlayRig() {
    unloadStage(map);
}

void PlayRig::settle() {
    for (int i = 0; i < 100; ++i) {
        frame();
        if (map.cat.speedY == 0 && map.cat.jumpState == JumpLanded) return;
    }
}

namespace {
std::atomic<long> allocations{0};
}

long allocationCount() {
    return allocations.load();
}

// The whole test program counts its allocations, so a test can show that a frame makes none.
// Every plain form of new and delete is replaced, so that memory from the libraries the platform
// loads (the GL driver among them) always comes and goes through the same pair.
namespace {
void* counted(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
