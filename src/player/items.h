// Items the cat can hold and what they let it do: the high jump, the dash, the stage turns, the
// switch magic, their effects around the cat and the item bar of the play screen.
#pragma once
#include <cstdint>

#include "input/input_types.h"

struct Cat;
struct StageMap;

enum ItemKind : int32_t { FlipRing = 0, TurnRing = 1, JumpCharge = 2, DashCharge = 3 };

// Frames for which one switch-magic press keeps the switch blocks solid.
constexpr int32_t SwitchMagicFrames = 30;

// One frame of a high-jump countdown n (30 down to 1): the first frame starts a 12-frame rise.
void highJump(Cat& cat, int n);
// One frame of a dash countdown n (+-30 down to +-1): full dash speed in its direction.
void dash(Cat& cat, int n);

// The motion countdowns of one frame in index order: high jump, dash right, dash left, turn right,
// turn left, flip. A charge is taken in a command's first frame, a ring is needed in every frame;
// a command without its item is dropped. Values are counted down in place.
void processCommands(StageMap& map, MotionCommands& motion);

// The switch magic of the keyboard and joypad: one countdown of 30 frames per press of action.
// counter is the play step's actionCounter; held is the action button under KeyboardPad control.
void switchMagic(int32_t& counter, bool held);

// Effect types of drawAction.
enum ActionEffect : int32_t { NoEffect = 0, ChargeEffect = 1, RingEffect = 2, SwitchMagicEffect = 3 };
// Draws the charge, ring or switch-magic effect around the cat; n is the counter that drives it.
void drawAction(const Cat& cat, int type, int cameraX, int cameraY, int n);

// Where the item bar puts its icons: at most four, the "etc." mark only past five items.
struct ItemBarLayout {
    int32_t iconCount;
    int32_t iconX[4];
    int32_t iconKind[4];
    bool etc;
};
ItemBarLayout itemBarLayout(const Cat& cat);
// The held items at the top of the play screen; drawn right after the cat sprite.
void drawItemBar(const Cat& cat);
