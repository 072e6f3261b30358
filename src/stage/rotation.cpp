// The map turns. The cat's pixel offsets (20, 25, 32) are the game's own, not the sprite's size, so
// a turn and its reverse leave the cat a few pixels away from where it was.
#include "stage/rotation.h"

#include <cstddef>
#include <utility>

#include "platform/audio.h"

namespace {

// The turned grid is built here and swapped in, so a turn in the middle of play reuses the cells
// of the previous turn instead of allocating a new array each time.
std::vector<int32_t>& turnBuffer(size_t cells) {
    static thread_local std::vector<int32_t> buffer;
    buffer.assign(cells, Empty);
    return buffer;
}

} // namespace

void turnClockwise(StageMap& map) {
    const int W = map.columns, H = map.rows;
    std::vector<int32_t>& turned = turnBuffer(size_t(W) * size_t(H));
    // New cell (i, j) of H columns and W rows is old cell (H - 1 - j, i).
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j)
            turned[size_t(i) * size_t(H) + size_t(j)] = tileAt(map, H - 1 - j, i);
    map.tiles.swap(turned);
    map.width = map.columns = H;
    map.height = map.rows = W;

    const int x = map.cat.x, y = map.cat.y;
    map.cat.x = H * 32 - y - 20;
    map.cat.y = x;

    const int startRow = map.startRow, startCol = map.startCol;
    map.startCol = ((H - startRow) * 32 - 20) / 32;
    map.startRow = startCol;

    map.angle = (map.angle + 90) % 360;
    playSound(map.turnSound);
}

void turnCounterClockwise(StageMap& map) {
    const int W = map.columns, H = map.rows;
    std::vector<int32_t>& turned = turnBuffer(size_t(W) * size_t(H));
    // New cell (i, j) of H columns and W rows is old cell (j, W - 1 - i).
    for (int i = 0; i < W; ++i)
        for (int j = 0; j < H; ++j)
            turned[size_t(i) * size_t(H) + size_t(j)] = tileAt(map, j, W - 1 - i);
    map.tiles.swap(turned);
    map.width = map.columns = H;
    map.height = map.rows = W;

    const int x = map.cat.x, y = map.cat.y;
    map.cat.x = y;
    map.cat.y = W * 32 - x - 25;

    const int startRow = map.startRow, startCol = map.startCol;
    map.startCol = startRow;
    map.startRow = ((W - startCol) * 32 - 25) / 32;

    map.angle = (map.angle + 270) % 360;
    playSound(map.turnSound);
}

void flipOver(StageMap& map) {
    const int W = map.columns, H = map.rows;
    for (int r = 0; r < H / 2; ++r)
        for (int c = 0; c < W; ++c)
            std::swap(map.tiles[size_t(r) * size_t(W) + size_t(c)],
                      map.tiles[size_t(H - 1 - r) * size_t(W) + size_t(c)]);
    map.cat.y = H * 32 - map.cat.y - 32;
    map.startRow = H - 1 - map.startRow;

    map.angle = (map.angle + 180) % 360;
    map.flipped = !map.flipped;
    playSound(map.turnSound);
}
