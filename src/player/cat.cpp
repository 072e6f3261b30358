// The cat's movement primitives and sprite.
#include "player/cat.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/graphics.h"

namespace {

// Item lists stay tiny; reserving once keeps pick-ups free of allocation in the frame step.
constexpr size_t ItemReserve = 16;

} // namespace

// The jump state starts spent, so pressJump has no effect until a landing is recorded and
// releaseJump turns it into JumpReady. Handles are overwritten without being released, so a loaded
// cat must pass through destroyCat first.
void createCat(Cat& cat, int startRow, int startCol) {
    cat.speedX = 0;
    cat.speedY = 0;
    cat.facing = 1;
    cat.jumpState = JumpSpent;
    cat.walkCounter = 0;
    cat.items.clear();
    cat.items.reserve(ItemReserve);
    cat.x = 32 * startCol;
    cat.y = 32 * startRow;

    loadImageCells("tpabj\\neko2.png", 12, 3, 4, 18, 19, cat.cellImages);
    loadImageCells("tpabj\\itemImage.png", 4, 4, 1, 32, 32, cat.itemIcons);
    cat.ringImage = loadImage("tpabj\\magicRing.png");
    loadImageCells("tpabj\\animation_charge001.png", 15, 5, 3, 192, 192, cat.chargeImages);
    cat.ringGuideFlip = loadImage("tpabj\\magicRing_guide2.png");
    cat.ringGuideTurn = loadImage("tpabj\\magicRing_guide1.png");
    cat.chargeGuideJump = loadImage("tpabj\\charge_guide2.png");
    cat.chargeGuideDash = loadImage("tpabj\\charge_guide1.png");
    cat.jumpSound = loadSound("tpabj\\tm2_shoot003.wav", 3);
    cat.actionSound = loadSound("tpabj\\tm2_slash000.wav", 3);
}

// The handles keep their old values afterwards, so this runs once per createCat.
void destroyCat(Cat& cat) {
    for (int32_t& image : cat.cellImages)
        releaseImage(image);
    for (int32_t& image : cat.itemIcons)
        releaseImage(image);
    releaseImage(cat.ringImage);
    for (int32_t& image : cat.chargeImages)
        releaseImage(image);
    releaseImage(cat.ringGuideFlip);
    releaseImage(cat.ringGuideTurn);
    releaseImage(cat.chargeGuideJump);
    releaseImage(cat.chargeGuideDash);
    releaseSound(cat.jumpSound);
    releaseSound(cat.actionSound);
    cat.items.clear();
    cat.items.shrink_to_fit();
}

// The clamp comes before the step, so walking settles at 7, not 6: a dash at 25 becomes 6 + 1 = 7,
// or 5 when the other direction is held.
void walk(Cat& cat, int dir) {
    cat.speedX = std::clamp(cat.speedX, -6, 6) + dir;
}

void coast(Cat& cat) {
    if (cat.speedX > 0)
        cat.speedX -= 1;
    else if (cat.speedX < 0)
        cat.speedX += 1;
}

// Clamping first also brakes a rise: -13 becomes -10 + 1 = -9. A sustained jump therefore has to
// write its speed again after this call in every frame.
void applyGravity(Cat& cat) {
    cat.speedY = std::clamp(cat.speedY, -10, 10) + 1;
}

// A jump held to the end gets -13 in six calls: the starting one, then five that count jumpState
// from 5 to 0. JumpLanded matches neither branch, so keeping the button down through a landing
// does not start another jump.
void pressJump(Cat& cat) {
    if (cat.jumpState == JumpReady) {
        playSound(cat.jumpSound);
        cat.speedY = -13;
        cat.jumpState = 5;
    } else if (cat.jumpState > 0) {
        cat.speedY = -13;
        cat.jumpState -= 1;
    }
}

// Letting go ends a rise early unless a high-jump command is still running. The last test also
// withdraws JumpReady from a falling cat: from speed 0, gravity gives 1, 2, 3, and the third frame
// is too late to jump.
void releaseJump(Cat& cat, int commandLeft) {
    if (cat.jumpState == JumpLanded) cat.jumpState = JumpReady;
    if (cat.jumpState != JumpReady && commandLeft == 0) cat.jumpState = JumpSpent;
    if (cat.speedY > 2) cat.jumpState = JumpSpent;
}

void moveBySpeed(Cat& cat) {
    cat.x += cat.speedX;
    cat.y += cat.speedY;
}

void addItem(Cat& cat, int32_t kind) {
    cat.items.push_back(kind);
}

bool hasItem(const Cat& cat, int32_t kind) {
    return std::find(cat.items.begin(), cat.items.end(), kind) != cat.items.end();
}

bool takeItem(Cat& cat, int32_t kind) {
    auto it = std::find(cat.items.begin(), cat.items.end(), kind);
    if (it == cat.items.end()) return false;
    cat.items.erase(it);
    return true;
}

// Each picture lasts five counts. Facing left with walkCounter 17, 17 / 5 gives 3, which becomes
// 1, so cell 10 is shown.
int catSprite(const Cat& cat) {
    if (cat.jumpState == JumpReady || cat.jumpState == JumpLanded) {
        int f = (cat.walkCounter / 5) % 4;
        if (f == 3) f = 1; // the cycle 0, 1, 2, 1
        return (cat.facing == 1 ? 3 : 9) + f;
    }
    return cat.facing == 1 ? 7 : 8;
}

void drawCat(Cat& cat, int cameraX, int cameraY) {
    // A standing cat keeps its last walk picture because the counter moves only with speedX.
    // Drawing twice in a frame would double the animation speed.
    if (cat.speedX != 0) {
        cat.walkCounter += 1;
        if (cat.walkCounter > 100000) cat.walkCounter = 0;
    }
    drawImage(cat.x - cameraX, cat.y - cameraY, cat.cellImages[catSprite(cat)], true);
}
