// A play frame step over a small stage built from text, without a window or an application.
#pragma once
#include <initializer_list>
#include <string>

#include "app/play_step.h"
#include "headless_app.h"
#include "stage/stage_map.h"

struct PlayRig {
    StageMap map;
    PlayStep step;

    // A running stage (past its ready display) that ends the run when it ends.
    PlayRig(const std::string& text, ControllerKind kind);
    ~PlayRig();
    PlayRig(const PlayRig&) = delete;
    PlayRig& operator=(const PlayRig&) = delete;

    void frame() { stepPlaying(step); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            stepPlaying(step);
    }
    // Runs frames until the cat stands on the ground (at most 100).
    void settle();
};

// Counts the allocations of the test program (operator new is replaced in play_rig.cpp).
long allocationCount();
