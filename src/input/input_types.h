// The records every screen reads instead of keys and buttons.
#pragma once
#include <cstdint>

enum ControllerKind : int32_t { NoController = 0, KeyboardPad = 1, Remote = 2 };

// Non-zero means held; with the keyboard a value can exceed 1 when two sources press it.
struct LogicalButtons {
    int32_t up, right, down, left, action, modifier, jump, pause;
};

// Countdowns, 0 = idle. Charge commands (high jump, dashes) start at ChargeCommandStart, ring
// commands (turns, flip) at RingCommandStart; the input layer starts them, the items run them.
struct MotionCommands {
    int32_t highJumpCmd, dashRightCmd, dashLeftCmd, turnRightCmd, turnLeftCmd, flipCmd, spareCmd;
};
constexpr int32_t ChargeCommandStart = 30;
constexpr int32_t RingCommandStart = 50;
