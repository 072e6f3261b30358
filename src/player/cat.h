// The cat: the player character's record, its movement primitives, its held items and its sprite.
// The primitives only change numbers; the play frame step (and the solver) call them in a fixed order.
#pragma once
#include <cstdint>
#include <vector>

// jumpState values; 1..12 are frames of sustained rise left.
constexpr int32_t JumpLanded = -2; // touched ground, jump button not released since
constexpr int32_t JumpReady = -1;  // on the ground, button released: a jump may start
constexpr int32_t JumpSpent = 0;   // no rise left (also after walking off a ledge)

constexpr int CatWidth = 18;
constexpr int CatHeight = 19;

struct Cat {
    int32_t speedX;      // pixels per frame, positive = right
    int32_t speedY;      // pixels per frame, positive = down
    int32_t facing;      // 1 right, -1 left
    int32_t jumpState;   // see the constants above
    int32_t walkCounter; // walk animation counter
    int32_t cellImages[12];
    int32_t itemIcons[4];
    int32_t ringImage;
    int32_t chargeImages[15];
    int32_t ringGuideFlip;
    int32_t ringGuideTurn;
    int32_t chargeGuideJump;
    int32_t chargeGuideDash;
    int32_t jumpSound;
    int32_t actionSound;
    std::vector<int32_t> items; // held ItemKind values in pickup order, repeats allowed
    int32_t x, y;               // top-left of the 18 x 19 sprite cell in stage pixels
};

// Puts a fresh cat on the tile (startRow, startCol) and loads its images and sounds.
void createCat(Cat& cat, int startRow, int startCol);
// Releases every handle createCat loaded and empties the item list.
void destroyCat(Cat& cat);

// One frame with a direction held (dir +1 or -1): a dash speed is cut back to 6 before the step.
void walk(Cat& cat, int dir);
// One frame with no direction held: one step towards standing.
void coast(Cat& cat);
// Called once per frame before any jump input; caps the fall at 11 pixels per frame.
void applyGravity(Cat& cat);
// One frame with the jump button held.
void pressJump(Cat& cat);
// One frame with the jump button released; commandLeft is what is left of a high-jump command.
void releaseJump(Cat& cat, int commandLeft);
void moveBySpeed(Cat& cat);

void addItem(Cat& cat, int32_t kind);
bool hasItem(const Cat& cat, int32_t kind);
// Removes the first entry of that kind; false when there was none.
bool takeItem(Cat& cat, int32_t kind);

// The cell of "tpabj\neko2.png" that shows the cat as it stands: the walk cycle 0, 1, 2, 1 on the
// ground, the jump picture in the air.
int catSprite(const Cat& cat);
// Advances the walk cycle and draws the sprite relative to the camera.
void drawCat(Cat& cat, int cameraX, int cameraY);
