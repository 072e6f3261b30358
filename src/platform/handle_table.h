// The handles by which the game holds images, fonts and sounds: 32-bit ints, 0 = none. The low bits
// name a slot, the high bits how often that slot has been taken, so a handle kept after its delete
// names nothing, also once the slot holds something else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int HandleIndexBits = 20;

// The slot a handle names, counted from 1 (0 names none).
inline uint32_t handleSlotNumber(int handle) {
    return uint32_t(handle) & ((1u << HandleIndexBits) - 1);
}

template <typename Item> struct HandleTable {
    struct Slot {
        bool used;
        uint32_t generation;
        Item item;
    };
    // Grows to the most items alive at once; a new item takes the first free slot.
    std::vector<Slot> slots;
};

// The item of a live handle; null for 0, a deleted handle or one that was never given.
template <typename Item> Item* handleItem(HandleTable<Item>& table, int handle) {
    if (handle <= 0) return nullptr;
    uint32_t number = handleSlotNumber(handle);
    uint32_t generation = uint32_t(handle) >> HandleIndexBits;
    if (number == 0 || number > table.slots.size()) return nullptr;
    typename HandleTable<Item>::Slot& s = table.slots[number - 1];
    return s.used && s.generation == generation ? &s.item : nullptr;
}

// Takes a slot with a fresh item, for the caller to fill in through *item. Returns its handle, or 0
// (and no item) when every handle is in use. Pointers to items end when the table grows.
template <typename Item> int addHandle(HandleTable<Item>& table, Item** item) {
    size_t index = 0;
    while (index < table.slots.size() && table.slots[index].used)
        ++index;
    if (index == table.slots.size()) {
        if (index + 1 >= (1u << HandleIndexBits)) return 0;
        table.slots.emplace_back();
    }
    typename HandleTable<Item>::Slot& s = table.slots[index];
    s.used = true;
    s.generation = (s.generation + 1) & ((1u << (31 - HandleIndexBits)) - 1);
    if (s.generation == 0) s.generation = 1;
    s.item = Item{};
    *item = &s.item;
    return int((s.generation << HandleIndexBits) | uint32_t(index + 1));
}

// Frees the handle's slot (the caller has released what the item holds); nothing for a dead handle.
template <typename Item> void removeHandle(HandleTable<Item>& table, int handle) {
    if (!handleItem(table, handle)) return;
    typename HandleTable<Item>::Slot& s = table.slots[handleSlotNumber(handle) - 1];
    s.used = false;
    s.item = Item{};
}
