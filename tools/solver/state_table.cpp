// The states of the search: the arrangements of the grid that turns reach, a state packed into a key,
// the open-addressing table of keys, and setting the rig to a state and reading one back from it.
#include "search_local.h"

#include <algorithm>
#include <cstring>

#include "player/cat.h"
#include "stage/collision.h"

namespace solver {

namespace {

// A table slot: node + 1 in the low half (0 = free), the upper half of the key's hash above it, so
// that a probe reads a stored key only when the hashes agree.
void growTable(Search& s) {
    // The size stays a power of two (65536, then doubled), so that size - 1 works as a bit mask
    // for the slot number.
    const size_t size = s.table.empty() ? (1u << 16) : s.table.size() * 2;
    s.table.assign(size, 0);
    s.tableMask = size - 1;
    const int kw = s.keyWords;
    // A slot keeps only the upper half of a hash, so every hash is worked out again from the
    // stored key. Nodes are already distinct, so the first free slot is taken without comparing
    // keys. Node numbers do not change.
    for (size_t n = 0; n < s.meta.size(); ++n) {
        const uint64_t hash = hashKey(&s.keys[n * size_t(kw)], kw);
        uint64_t h = hash & s.tableMask;
        while (s.table[h] != 0)
            h = (h + 1) & s.tableMask;
        s.table[h] = uint64_t(n + 1) | (hash & 0xFFFFFFFF00000000ull);
    }
}

// Reads ids, columns and rows, so those must be set first.
void setAffine(Orientation& o, int W0) {
    const CellAxes a = cellAxesOf(o.ids, o.columns, o.rows, W0);
    o.affine = a.valid;
    o.r00 = a.r00;
    o.c00 = a.c00;
    o.rr = a.rr;
    o.rc = a.rc;
    o.cr = a.cr;
    o.cc = a.cc;
}

} // namespace

// ids must hold each original cell number exactly once, since pos is built as its inverse and base
// is looked up through it.
Orientation makeOrientation(const Search& s, std::vector<int32_t> ids, int columns, int rows, int startRow,
                            int startCol) {
    Orientation o{};
    o.columns = columns;
    o.rows = rows;
    o.startRow = startRow;
    o.startCol = startCol;
    o.ids = std::move(ids);
    o.pos.assign(o.ids.size(), 0);
    o.base.assign(o.ids.size(), Empty);
    for (size_t p = 0; p < o.ids.size(); ++p) {
        // With ids {2, 0, 3, 1}, position 0 shows original cell 2, so pos[2] = 0 and base[0] =
        // original[2].
        o.pos[size_t(o.ids[p])] = int32_t(p);
        o.base[p] = s.original[size_t(o.ids[p])];
    }
    o.next[0] = o.next[1] = o.next[2] = -1;
    setAffine(o, s.W0);
    return o;
}

// Found by turning a grid of cell numbers with the game's own turns.
int nextOrientation(Search& s, int from, int turn) {
    if (s.orients[size_t(from)].next[turn] >= 0) return s.orients[size_t(from)].next[turn];
    const Orientation& o = s.orients[size_t(from)];
    StageMap scratch{};
    scratch.tiles = o.ids;
    scratch.columns = scratch.width = o.columns;
    scratch.rows = scratch.height = o.rows;
    scratch.startRow = o.startRow;
    scratch.startCol = o.startCol;
    // The tiles here are cell numbers, not tile kinds, so after the turn each position names the
    // original cell that landed there.
    applyTurn(scratch, turn);
    int found = -1;
    for (size_t i = 0; i < s.orients.size(); ++i) {
        const Orientation& k = s.orients[i];
        // A turn that leads back to a known layout must give its old index: the index is part of
        // the key, and two indices for one layout would store the same state twice.
        if (k.columns == scratch.columns && k.rows == scratch.rows && k.ids == scratch.tiles) found = int(i);
    }
    if (found < 0) {
        s.orients.push_back(makeOrientation(s, scratch.tiles, scratch.columns, scratch.rows, scratch.startRow,
                                            scratch.startCol));
        found = int(s.orients.size()) - 1;
        prepareWalk(s, s.orients[size_t(found)]);
    }
    // Indexed afresh, because the push_back above may have moved the arrangements and left o
    // dangling.
    s.orients[size_t(from)].next[turn] = found;
    return found;
}

bool originalCell(const Orientation& o, int r, int c, int W0, int& r0, int& c0) {
    if (r >= 0 && c >= 0 && r < o.rows && c < o.columns) {
        // With W0 = 10, id 23 is row 2, column 3.
        const int id = o.ids[size_t(r) * size_t(o.columns) + size_t(c)];
        r0 = id / W0;
        c0 = id % W0;
        return true;
    }
    // Outside the map there is no id to read, so the linear mapping is carried on past the edge;
    // the result may be negative or beyond the original grid.
    if (!o.affine) return false;
    r0 = o.r00 + r * o.rr + c * o.rc;
    c0 = o.c00 + r * o.cr + c * o.cc;
    return true;
}

void packKey(const Search& s, const Core& c, const uint64_t* mask, uint64_t* key) {
    // The cast to 32 bits first keeps a negative x from spreading its sign into y's half: x = -1,
    // y = 2 gives 0x00000002FFFFFFFF.
    key[0] = uint64_t(uint32_t(c.x)) | (uint64_t(uint32_t(c.y)) << 32);
    // One byte each: the speeds, jumpState and actionCounter must lie in -128 to 127, the item
    // counts in 0 to 255.
    key[1] = uint64_t(uint8_t(int8_t(c.speedX))) | (uint64_t(uint8_t(int8_t(c.speedY))) << 8) |
             (uint64_t(uint8_t(int8_t(c.jumpState))) << 16) |
             (uint64_t(uint8_t(int8_t(c.actionCounter))) << 24) | (uint64_t(uint8_t(c.items[0])) << 32) |
             (uint64_t(uint8_t(c.items[1])) << 40) | (uint64_t(uint8_t(c.items[2])) << 48) |
             (uint64_t(uint8_t(c.items[3])) << 56);
    key[2] = 0;
    for (int i = 0; i < 6; ++i)
        key[2] |= uint64_t(uint8_t(c.cmd[i])) << (8 * i);
    key[2] |= uint64_t(uint8_t(c.orient)) << 48;
    key[2] |= uint64_t(uint8_t(c.waypoint)) << 56;
    for (int i = 0; i < s.maskWords; ++i)
        key[3 + i] = mask[i];
}

Core unpackCore(const uint64_t* key) {
    Core c{};
    c.x = int32_t(uint32_t(key[0]));
    c.y = int32_t(uint32_t(key[0] >> 32));
    // The signed cast brings negative values back: byte 0xFB is -5 again.
    c.speedX = int8_t(uint8_t(key[1]));
    c.speedY = int8_t(uint8_t(key[1] >> 8));
    c.jumpState = int8_t(uint8_t(key[1] >> 16));
    c.actionCounter = int8_t(uint8_t(key[1] >> 24));
    for (int i = 0; i < 4; ++i)
        c.items[i] = uint8_t(key[1] >> (32 + 8 * i));
    for (int i = 0; i < 6; ++i)
        c.cmd[i] = uint8_t(key[2] >> (8 * i));
    c.orient = uint8_t(key[2] >> 48);
    c.waypoint = uint8_t(key[2] >> 56);
    return c;
}

uint64_t hashKey(const uint64_t* key, int words) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < words; ++i) {
        h ^= key[i] + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

bool sameKey(const uint64_t* a, const uint64_t* b, int words) {
    for (int i = 0; i < words; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void reserveTable(Search& s, int more) {
    // Half of the slots stay free, so 65536 slots serve up to 32768 nodes. Growing moves slots, so
    // no slot number may be kept across this call.
    while ((s.meta.size() + size_t(more)) * 2 > s.table.size())
        growTable(s);
}

uint32_t findOrAdd(Search& s, const uint64_t* key, uint64_t hash, bool& isNew) {
    const int kw = s.keyWords;
    const uint64_t tag = hash & 0xFFFFFFFF00000000ull;
    uint64_t h = hash & s.tableMask;
    // Linear probing; it ends because the table always has a free slot, and that slot is where a
    // new key goes.
    while (s.table[h] != 0) {
        const uint64_t slot = s.table[h];
        if ((slot & 0xFFFFFFFF00000000ull) == tag) {
            const uint32_t n = uint32_t(slot & 0xFFFFFFFFull) - 1;
            // Different keys can share the upper hash half, so only the full comparison decides.
            if (sameKey(&s.keys[size_t(n) * size_t(kw)], key, kw)) {
                isNew = false;
                return n;
            }
        }
        h = (h + 1) & s.tableMask;
    }
    const uint32_t n = uint32_t(s.meta.size());
    s.keys.insert(s.keys.end(), key, key + kw);
    // A placeholder entry: g has to be filled in before restore, which takes the elapsed time from
    // it.
    s.meta.push_back(NodeMeta{-1, 0, 0, 0});
    s.table[h] = uint64_t(n + 1) | tag;
    isNew = true;
    return n;
}

void restore(Search& s, uint32_t node) {
    const uint64_t* key = &s.keys[size_t(node) * size_t(s.keyWords)];
    const Core c = unpackCore(key);
    const Orientation& o = s.orients[size_t(c.orient)];
    StageMap& map = s.rig.map;
    Cat& cat = map.cat;
    // Stepping one node with several inputs skips this costly copy. That holds only while the map
    // still has the node's tiles and items; tilesChanged from capture reports when a step altered
    // them.
    if (s.restoredNode != int32_t(node)) {
        map.tiles.assign(o.base.begin(), o.base.end());
        const uint64_t* mask = key + 3;
        for (size_t k = 0; k < s.changeId.size(); ++k)
            if (mask[k / 64] & (uint64_t(1) << (k % 64)))
                map.tiles[size_t(o.pos[size_t(s.changeId[k])])] = s.changeTo[k];
        // Only counts per kind are stored, so items come back sorted by kind: counts {2, 0, 1, 0}
        // give 0, 0, 2.
        cat.items.clear();
        for (int kind = 0; kind < 4; ++kind)
            for (int i = 0; i < c.items[kind]; ++i)
                cat.items.push_back(kind);
        s.restoredNode = int32_t(node);
    }
    map.columns = map.width = o.columns;
    map.rows = map.height = o.rows;
    map.startRow = o.startRow;
    map.startCol = o.startCol;
    // The tiles are already laid out as turned, so the map counts as upright; capture relies on
    // this to spot a turn made by the step.
    map.angle = 0;
    map.flipped = false;
    map.ended = false;
    map.readyPhase = false;
    map.goPhase = false;
    map.phaseCounter = 0;
    // Time is not in the key but follows from the node: g = 100 gives 1600 ms.
    map.elapsedMs = s.meta[node].g * 16;
    map.bumpCols.clear();
    map.bumpRows.clear();
    map.bumpAges.clear();
    map.bumpCoins.clear();
    cat.x = c.x;
    cat.y = c.y;
    cat.speedX = c.speedX;
    cat.speedY = c.speedY;
    cat.jumpState = c.jumpState;
    // Facing, like the ring hold counter and pause latch below, is not in the key. A fixed value
    // keeps leftovers of the last step out of this one.
    cat.facing = 1;
    PlayStep& step = s.rig.step;
    step.actionCounter = c.actionCounter;
    step.ringHoldCounter = 0;
    step.pauseLatch = false;
    MotionCommands& m = step.motion;
    m.highJumpCmd = c.cmd[0];
    m.dashRightCmd = c.cmd[1];
    m.dashLeftCmd = c.cmd[2];
    m.turnRightCmd = c.cmd[3];
    m.turnLeftCmd = c.cmd[4];
    m.flipCmd = c.cmd[5];
    m.spareCmd = 0;
}

bool touches(const Search& s, const Orientation& o, const Cat& cat, int r0, int c0) {
    // The four corner combinations are tested; some may fall on the same cell.
    const CatSample sample = catSampleOf(cat.x, cat.y);
    const int cols[2] = {sample.left, sample.right};
    const int rows[2] = {sample.top, sample.bottom};
    for (int r : rows)
        for (int c : cols) {
            int a = 0, b = 0;
            if (originalCell(o, r, c, s.W0, a, b) && a == r0 && b == c0) return true;
        }
    return false;
}

// Expects the rig to have been restored to `from` and then stepped, since turns and changed cells
// are read as differences from it.
void capture(Search& s, const Core& from, const uint64_t* fromMask, int waypoint, uint64_t* key,
             bool& tilesChanged) {
    StageMap& map = s.rig.map;
    const Cat& cat = map.cat;
    Core c{};
    c.x = cat.x;
    c.y = cat.y;
    c.speedX = cat.speedX;
    c.speedY = cat.speedY;
    c.jumpState = cat.jumpState;
    // Every negative switch-magic counter acts alike: it stays negative while held, 0 once released.
    c.actionCounter = s.kind == KeyboardPad ? std::max(s.rig.step.actionCounter, -1) : 0;
    for (int32_t item : cat.items)
        if (item >= 0 && item < 4) c.items[item] = std::min(c.items[item] + 1, 255);
    const MotionCommands& m = s.rig.step.motion;
    c.cmd[0] = m.highJumpCmd;
    c.cmd[1] = m.dashRightCmd;
    c.cmd[2] = m.dashLeftCmd;
    // Past its first frame a turn countdown only blocks new ring commands and needs the turn ring, so
    // a running left turn is kept as a right turn of the same value.
    c.cmd[3] = std::max(m.turnRightCmd, m.turnLeftCmd);
    c.cmd[4] = 0;
    c.cmd[5] = m.flipCmd;
    c.orient = from.orient;
    // restore() puts every arrangement upright: a turned map turned in this step.
    if (map.angle != 0 || map.flipped) c.orient = nextOrientation(s, from.orient, turnBetween(0, false, map));
    // Taken only now, because nextOrientation can grow the vector and move its elements.
    const Orientation& o = s.orients[size_t(c.orient)];
    uint64_t mask[64];
    std::memcpy(mask, fromMask, size_t(s.maskWords) * 8);
    tilesChanged = c.orient != from.orient;
    for (size_t k = 0; k < s.changeId.size(); ++k) {
        // Bits are only ever added: a cell changed once stays changed for all later states. Cell k
        // = 70 is bit 6 of word 1.
        if (mask[k / 64] & (uint64_t(1) << (k % 64))) continue;
        // Looked up through the new arrangement's pos, so a cell that merely moved with a turn
        // does not count as changed.
        if (map.tiles[size_t(o.pos[size_t(s.changeId[k])])] != s.changeFrom[k]) {
            mask[k / 64] |= uint64_t(1) << (k % 64);
            tilesChanged = true;
        }
    }
    // Items come and go only with changed cells and charge commands.
    for (int i = 0; i < 4; ++i)
        if (c.items[i] != from.items[i]) tilesChanged = true;
    // The larger value keeps waypoints passed in the middle of a held input, even if the cat has
    // left them by its last frame.
    c.waypoint = std::max(from.waypoint, waypoint);
    // Waypoints count strictly in order, but one position can pass several: at stage 1, touching
    // waypoints 1 and 2 gives stage 3.
    while (c.waypoint < int(s.options.waypoints.size())) {
        const Waypoint& w = s.options.waypoints[size_t(c.waypoint)];
        if (!touches(s, o, cat, w.row, w.col)) break;
        c.waypoint += 1;
    }
    packKey(s, c, mask, key);
}

} // namespace solver
