// Item actions, their effects and the item bar.
#include "player/items.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/graphics.h"
#include "player/cat.h"
#include "stage/rotation.h"
#include "stage/stage_map.h"

namespace {

// Radians per frame of the ring effects' spin.
constexpr double RingSpin = 0.02327037;
// Over the 30 counts of the switch magic this adds up to about pi, half a turn.
constexpr double SwitchSpin = 0.104716666;

const uint32_t White = makeColor(255, 255, 255);

// A jump or dash countdown: the charge is taken in its first frame, and the rest runs regardless.
template <typename Action> void chargeCommand(Cat& cat, int32_t& value, int32_t charge, Action action) {
    // The test order matters: below the start value the || stops before takeItem, so one command
    // costs one charge. The action sees the value before it is lowered, hence 30 down to 1.
    if (value <= 0) return;
    if (value < ChargeCommandStart || takeItem(cat, charge)) {
        action(value);
        value -= 1;
    } else {
        value = 0;
    }
}

// A turn or flip countdown: the turn happens in its first frame, and the ring must stay held.
template <typename Turn> void ringCommand(StageMap& map, int32_t& value, int32_t ring, Turn turn) {
    if (value <= 0) return;
    // The turn runs only when the value is exactly the start value. Losing the ring later ends the
    // countdown but does not undo the turn.
    if (value == RingCommandStart && hasItem(map.cat, ring)) turn(map);
    if (hasItem(map.cat, ring))
        value -= 1;
    else
        value = 0;
}

void blendOff() {
    setBlendMode(BlendMode::None, 255);
}

} // namespace

// The first frame falls through into the rise, so n = 30 to 19 set -20 and later frames leave the
// speed alone. The rise lives in the jumpState that pressJump and releaseJump also change, so a
// reset there cuts it short while the countdown runs on.
void highJump(Cat& cat, int n) {
    if (n == ChargeCommandStart) {
        playSound(cat.actionSound);
        playSound(cat.jumpSound);
        cat.jumpState = 12;
    }
    if (cat.jumpState > 0) {
        cat.speedY = -20;
        cat.jumpState -= 1;
    }
}

// The speed is written again in every frame of the countdown, which overrides what walk or coast
// did to it before.
void dash(Cat& cat, int n) {
    if (n == ChargeCommandStart || n == -ChargeCommandStart) playSound(cat.actionSound);
    cat.speedX = n > 0 ? 25 : -25;
}

// Order decides conflicts: when both dashes run, the left one writes speedX last and wins with
// -25. Both dash countdowns are positive, so the left one is negated to give dash its direction.
void processCommands(StageMap& map, MotionCommands& motion) {
    Cat& cat = map.cat;
    chargeCommand(cat, motion.highJumpCmd, JumpCharge, [&](int n) { highJump(cat, n); });
    chargeCommand(cat, motion.dashRightCmd, DashCharge, [&](int n) { dash(cat, n); });
    chargeCommand(cat, motion.dashLeftCmd, DashCharge, [&](int n) { dash(cat, -n); });
    ringCommand(map, motion.turnRightCmd, TurnRing, turnClockwise);
    ringCommand(map, motion.turnLeftCmd, TurnRing, turnCounterClockwise);
    ringCommand(map, motion.flipCmd, FlipRing, flipOver);
}

// A short press gives 30, 29 ... 1, 0, since letting go does not stop a running countdown. A press
// held throughout goes from 1 to -1, -2 and on, and only the release brings it back to 0, where a
// new press can start.
void switchMagic(int32_t& counter, bool held) {
    if (held) {
        // Holding on keeps the counter negative, so a new countdown needs a new press.
        if (counter == 0)
            counter = SwitchMagicFrames;
        else if (counter == 1)
            counter = -1;
        else
            counter -= 1;
    } else if (counter < 0) {
        counter = 0;
    } else if (counter > 0) {
        counter -= 1;
    }
}

// Each effect needs its item in the cat's list, otherwise nothing is drawn. Every branch that
// changes the blend mode restores it before returning, so later drawing is not affected.
void drawAction(const Cat& cat, int type, int cameraX, int cameraY, int n) {
    const float cx = float(cat.x - cameraX + 11);
    const float cy = float(cat.y - cameraY + 12);
    switch (type) {
    case ChargeEffect: {
        const bool jump = hasItem(cat, JumpCharge), dashing = hasItem(cat, DashCharge);
        if (!jump && !dashing) return;
        setBlendMode(BlendMode::Add, 64);
        // The clamp keeps the index inside the 15 pictures and holds the last one once n passes
        // 14.
        drawImageRotated(cx, cy, 1.0, 0.0, cat.chargeImages[std::clamp(n, 0, 14)], true, false);
        setBlendMode(BlendMode::Add, 200);
        if (jump)
            drawImageRotated(cx, float(cat.y - cameraY - 45), 1.0, 0.0, cat.chargeGuideJump, true, false);
        if (dashing) drawImageRotated(cx, cy, 1.0, 0.0, cat.chargeGuideDash, true, false);
        blendOff();
        return;
    }
    case RingEffect: {
        const bool flip = hasItem(cat, FlipRing), turn = hasItem(cat, TurnRing);
        if (!flip && !turn) return;
        // The ring grows to full size over ten counts, and its guide picture with it at three
        // times the scale: n = 4 gives 0.4 and about 1.2.
        const double s = n >= 10 ? 1.0 : (n > 0 ? 0.1 * n : 0.0);
        if (flip) {
            setBlendMode(BlendMode::Add, 128);
            drawImageRotated(cx, cy, s, n * RingSpin, cat.ringImage, true, false);
            setBlendMode(BlendMode::Add, 200);
            drawImageRotated(320.0f, 240.0f, 3 * s, 0.0, cat.ringGuideFlip, true, false);
        }
        if (turn) {
            setBlendMode(BlendMode::Add, 128);
            // The negative angle spins this ring against the flip ring, which is drawn at the same
            // place when both are held.
            drawImageRotated(cx, cy, s, -n * RingSpin, cat.ringImage, true, false);
            setBlendMode(BlendMode::Add, 200);
            drawImageRotated(320.0f, 240.0f, 3 * s, 0.0, cat.ringGuideTurn, true, false);
        }
        blendOff();
        return;
    }
    case SwitchMagicEffect:
        if (!hasItem(cat, FlipRing)) return;
        if (n == SwitchMagicFrames) playSound(cat.actionSound);
        // The ring shrinks from 1.5 to 0.05 while it turns back.
        setBlendMode(BlendMode::Add, 172);
        drawImageRotated(cx, cy, n * 3 / 60.0, n * SwitchSpin, cat.ringImage, true, false);
        blendOff();
        return;
    default:
        return;
    }
}

// Icons stand at x = 465, 497, 529 and 561 in pickup order. With exactly five items, four icons
// appear and no mark.
ItemBarLayout itemBarLayout(const Cat& cat) {
    ItemBarLayout layout{};
    const int count = int(cat.items.size());
    for (int i = 0; i < count && i < 4 && 465 + 32 * i < 593; ++i) {
        layout.iconX[i] = 465 + 32 * i;
        layout.iconKind[i] = cat.items[size_t(i)];
        layout.iconCount = i + 1;
    }
    layout.etc = count > 5;
    return layout;
}

void drawItemBar(const Cat& cat) {
    drawText(380, 5, "アイテム", White);
    const ItemBarLayout layout = itemBarLayout(cat);
    for (int i = 0; i < layout.iconCount; ++i) {
        // A kind outside the icon table draws handle 0 instead of reading past the array.
        const int kind = layout.iconKind[i];
        drawImage(layout.iconX[i], 0, kind >= 0 && kind < 4 ? cat.itemIcons[kind] : 0, true);
    }
    if (layout.etc) drawText(600, 5, "etc.", White);
}
