// Tile collision: the cat is sampled on two columns and two rows of its body, four penetration depths
// are measured against the grid, and one push-out is chosen by comparing them.
#include "stage/collision.h"

#include "platform/audio.h"
#include "platform/clock.h"

namespace {

constexpr int NoDepth = 10000;

bool isHazard(int32_t code) {
    return code == Spike || code == HiddenSpike;
}

// Marks the cat as having touched ground, unless it is already ready to jump.
void land(Cat& cat) {
    if (cat.jumpState != JumpReady) cat.jumpState = JumpLanded;
}

// Extra depth from solid cells stacked along the lead line: 32 for each one, counted outward
// from `first` in steps of `step` until a passable cell or the edge of the map.
int stackedColumn(const StageMap& map, int col, int firstRow, int step, int switchWindow) {
    int extra = 0;
    for (int r = firstRow; r >= 0 && r < map.rows; r += step) {
        if (!isSolid(tileAt(map, r, col), switchWindow)) break;
        extra += 32;
    }
    return extra;
}

int stackedRow(const StageMap& map, int row, int firstCol, int step, int switchWindow) {
    int extra = 0;
    for (int c = firstCol; c >= 0 && c < map.columns; c += step) {
        if (!isSolid(tileAt(map, row, c), switchWindow)) break;
        extra += 32;
    }
    return extra;
}

bool inDepthRange(int depth) {
    return depth >= 32 && depth <= 9999;
}

void pickUp(StageMap& map, int row, int col, int32_t code) {
    if (tileAt(map, row, col) != code) return;
    setTile(map, row, col, Empty);
    collectTile(map, code);
}

// Which sides of the sample lie inside the map, each with the lines across it.
struct SampleSides {
    bool bottom, top, right, left;
};

SampleSides sidesInside(const CatSample& s, int W, int H) {
    return {s.bottom >= 0 && s.bottom < H && s.right < W && s.left >= 0,
            s.top >= 0 && s.top < H && s.right < W && s.left >= 0,
            s.right >= 0 && s.right < W && s.top >= 0 && s.bottom < H,
            s.left >= 0 && s.left < W && s.top >= 0 && s.bottom < H};
}

// Steps 7 and 8 of the collision: pick-ups, tested with the speeds after the push-out but the sample
// lines from before it, then spikes, which act whatever the speeds. Most frames touch no item or goal
// at all; those skip the per-code tests.
void touchTiles(StageMap& map, const CatSample& s, const SampleSides& inside) {
    const Cat& cat = map.cat;
    const int cL = s.left, cR = s.right, rT = s.top, rB = s.bottom;
    auto collectable = [&](int row, int col) {
        const int32_t code = tileAt(map, row, col);
        return code >= FlipRingTile && code <= Goal;
    };
    const bool anyCollectable =
        collectable(rB, cR) || collectable(rB, cL) || collectable(rT, cR) || collectable(rT, cL);
    for (int32_t code = FlipRingTile; anyCollectable && code <= Goal; ++code) {
        if (cat.speedY > 0 && inside.bottom) {
            pickUp(map, rB, cR, code);
            pickUp(map, rB, cL, code);
        } else if (cat.speedY < 0 && inside.top) {
            pickUp(map, rT, cR, code);
            pickUp(map, rT, cL, code);
        }
        if (cat.speedX > 0 && inside.right) {
            pickUp(map, rT, cR, code);
            pickUp(map, rB, cR, code);
        } else if (cat.speedX < 0 && inside.left) {
            pickUp(map, rT, cL, code);
            pickUp(map, rB, cL, code);
        }
    }

    if (inside.bottom) {
        if (isHazard(tileAt(map, rB, cR))) respawn(map);
        if (isHazard(tileAt(map, rB, cL))) respawn(map);
    }
    if (inside.top) {
        if (isHazard(tileAt(map, rT, cR))) respawn(map);
        if (isHazard(tileAt(map, rT, cL))) respawn(map);
    }
}

void revealHidden(StageMap& map, int row, int col) {
    if (tileAt(map, row, col) != HiddenBlock) return;
    setTile(map, row, col, RevealedBlock);
    map.bumpCols.push_back(col);
    map.bumpRows.push_back(row);
    map.bumpAges.push_back(0);
    map.bumpCoins.push_back(randomInt(5));
}

} // namespace

bool isSolid(int32_t code, int switchWindow) {
    return code == Wall || code == RevealedBlock || (code == SwitchBlock && switchWindow > 0);
}

void respawn(StageMap& map) {
    playSound(map.missSound);
    map.cat.x = map.startCol * 32;
    map.cat.y = map.startRow * 32;
}

void checkFallOut(StageMap& map) {
    if (map.cat.y > (map.rows + 1) * 32) respawn(map);
}

void collectTile(StageMap& map, int32_t code) {
    if (code >= FlipRingTile && code <= DashChargeTile) {
        playSound(map.pickupSound);
        addItem(map.cat, code - FlipRingTile);
    } else if (code == Goal) {
        playSound(map.goalSound);
        map.ended = true;
        if (map.elapsedMs > map.borderTimeMs) {
            map.failed = true;
            if (map.stageNumber >= 190 && map.stageNumber <= 199 && map.recordSlot == nullptr)
                map.finalStage = true;
        }
    }
}

void collide(StageMap& map, int switchWindow) {
    Cat& cat = map.cat;
    const int x = cat.x, y = cat.y;

    // 1. Sample lines and side validity, all from the position before any push.
    const CatSample sample = catSampleOf(x, y);
    const int cL = sample.left, cR = sample.right, rT = sample.top, rB = sample.bottom;
    const SampleSides inside = sidesInside(sample, map.columns, map.rows);
    const bool bottomValid = inside.bottom, topValid = inside.top;
    const bool rightValid = inside.right, leftValid = inside.left;
    const bool hasLeadCol = cat.speedX != 0;
    const int leadCol = cat.speedX < 0 ? cL : cR;
    const bool hasLeadRow = cat.speedY != 0;
    const int leadRow = cat.speedY < 0 ? rT : rB;
    int D = NoDepth, U = NoDepth, R = NoDepth, L = NoDepth;
    auto solid = [&](int row, int col) { return isSolid(tileAt(map, row, col), switchWindow); };
    auto headDepth = [&]() {
        int depth = rT * 32 + 26 - y;
        if (hasLeadCol) depth += stackedColumn(map, leadCol, rT + 1, 1, switchWindow);
        return depth;
    };

    // 2. Hidden blocks count only as a ceiling; the right column only once the head is deep enough.
    if (cat.speedY < 0 && topValid &&
        (tileAt(map, rT, cL) == HiddenBlock || ((y + 6) % 32 >= 19 && tileAt(map, rT, cR) == HiddenBlock)))
        U = headDepth();

    // 3. Vertical.
    if (cat.speedY >= 1 && bottomValid && (solid(rB, cR) || solid(rB, cL))) {
        D = y + 19 - rB * 32;
        if (hasLeadCol) D += stackedColumn(map, leadCol, rB - 1, -1, switchWindow);
    } else if (cat.speedY < 0 && topValid && (solid(rT, cR) || solid(rT, cL))) {
        U = headDepth();
    }

    // 4. Horizontal.
    if (cat.speedX >= 1 && rightValid && (solid(rT, cR) || solid(rB, cR))) {
        R = x + 14 - cR * 32;
        if (hasLeadRow) R += stackedRow(map, leadRow, cR - 1, -1, switchWindow);
    } else if (cat.speedX < 0 && leftValid && (solid(rT, cL) || solid(rB, cL))) {
        L = cL * 32 + 27 - x;
        if (hasLeadRow) L += stackedRow(map, leadRow, cL + 1, 1, switchWindow);
    }

    // 5. Diagonal moves into an inner corner: move by the remainders only and stop.
    if (cat.speedX < 0 && cat.speedY > 0 && inDepthRange(D) && inDepthRange(L)) {
        cat.x += L % 32;
        cat.y -= D % 32;
        cat.speedX = cat.speedY = 0;
        land(cat);
        return;
    }
    if (cat.speedX < 0 && cat.speedY < 0 && inDepthRange(U) && inDepthRange(L)) {
        cat.x += L % 32;
        cat.y += U % 32;
        cat.speedX = cat.speedY = 0;
        return;
    }
    if (cat.speedX > 0 && cat.speedY < 0 && inDepthRange(U) && inDepthRange(R)) {
        cat.x -= R % 32;
        cat.y += U % 32;
        cat.speedX = cat.speedY = 0;
        return;
    }
    if (cat.speedX > 0 && cat.speedY > 0 && inDepthRange(D) && inDepthRange(R)) {
        cat.x -= R % 32;
        cat.y -= D % 32;
        cat.speedX = cat.speedY = 0;
        land(cat);
        return;
    }

    // 6. Otherwise the smallest depth wins.
    if (D < R && D < L) {
        cat.y -= D;
        cat.speedY = 0;
        land(cat);
    } else if (U < R && U < L) {
        if (cat.jumpState == JumpLanded) cat.jumpState = JumpReady;
        if (cat.jumpState != JumpReady) cat.jumpState = JumpSpent;
        revealHidden(map, rT, cR);
        revealHidden(map, rT, cL);
        cat.y += U;
        cat.speedY = 0;
    } else if (R < U && R < D) {
        cat.x -= R;
        cat.speedX = 0;
    } else if (L < U && L < D) {
        cat.x += L;
        cat.speedX = 0;
    }

    // 7-8. Pick-ups, then spikes.
    touchTiles(map, sample, inside);
}
