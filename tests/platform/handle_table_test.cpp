#include "platform/handle_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Named {
    std::string name;
    int value;
};

int add(HandleTable<Named>& table, const char* name, int value) {
    Named* item = nullptr;
    int handle = addHandle(table, &item);
    if (handle) *item = Named{name, value};
    return handle;
}

} // namespace

// A handle kept after its delete names nothing, not even once its slot holds something else, and
// deleting it again leaves the new occupant alone (a font deleted twice by the game would otherwise
// delete the next font made).
TEST(HandleTable, StaleHandlesNameNothingAndDeleteNothing) {
    HandleTable<Named> table;
    int a = add(table, "a", 1), b = add(table, "b", 2);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    removeHandle(table, a);
    EXPECT_EQ(handleItem(table, a), nullptr);

    int c = add(table, "c", 3); // takes a's slot, the first free one
    ASSERT_GT(c, 0);
    EXPECT_NE(c, a);
    EXPECT_EQ(table.slots.size(), 2u);
    EXPECT_EQ(handleItem(table, a), nullptr);
    removeHandle(table, a);
    ASSERT_NE(handleItem(table, c), nullptr);
    EXPECT_EQ(handleItem(table, c)->name, "c");
    EXPECT_EQ(handleItem(table, b)->value, 2);

    for (int never : {0, -1, -a, a + 1000, int(0x7fffffff)}) {
        EXPECT_EQ(handleItem(table, never), nullptr) << never;
        removeHandle(table, never);
    }
    EXPECT_NE(handleItem(table, b), nullptr);
    EXPECT_NE(handleItem(table, c), nullptr);
}

// A slot taken again starts from a fresh item: nothing of the deleted one shows through.
TEST(HandleTable, ReusedSlotGivesFreshItem) {
    HandleTable<Named> table;
    int a = add(table, "old", 7);
    removeHandle(table, a);
    Named* item = nullptr;
    int b = addHandle(table, &item);
    ASSERT_GT(b, 0);
    ASSERT_EQ(item, handleItem(table, b));
    EXPECT_TRUE(item->name.empty());
    EXPECT_EQ(item->value, 0);
}

// Reusing one slot many times runs its count past its bits: handles stay positive and valid.
TEST(HandleTable, GenerationWrapsWithoutGivingZeroOrNegativeHandles) {
    HandleTable<Named> table;
    int previous = 0;
    for (int i = 0; i < 5000; ++i) {
        int h = add(table, "x", i);
        ASSERT_GT(h, 0) << i;
        ASSERT_NE(h, previous) << i;
        ASSERT_EQ(handleItem(table, h)->value, i);
        removeHandle(table, h);
        previous = h;
    }
    EXPECT_EQ(table.slots.size(), 1u);
}

// The slot number must not reach into the generation bits: the table refuses the slot past them.
TEST(HandleTable, FullTableGivesNoHandle) {
    HandleTable<int> table;
    const size_t most = (size_t(1) << HandleIndexBits) - 1;
    table.slots.resize(most - 1, HandleTable<int>::Slot{true, 1, 0});
    int* item = nullptr;
    int last = addHandle(table, &item);
    ASSERT_GT(last, 0);
    EXPECT_EQ(handleItem(table, last), item);
    item = nullptr;
    EXPECT_EQ(addHandle(table, &item), 0);
    EXPECT_EQ(item, nullptr);
    removeHandle(table, last);
    EXPECT_GT(addHandle(table, &item), 0);
}
