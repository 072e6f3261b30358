// The window icon built into the platform library is the committed 64-pixel icon, byte for byte
// (CMake turns it into a C array at configure time).
#include "release_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

extern const unsigned char windowIconPng[];
extern const unsigned int windowIconPngSize;

TEST(WindowIcon, IsTheCommittedIconPng) {
    std::string built(reinterpret_cast<const char*>(windowIconPng), windowIconPngSize);
    std::string committed = readFile(sourceDir() + "/packaging/icons/korin-64.png");
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(built, committed);
    int w = 0, h = 0;
    ASSERT_TRUE(pngSize(built, &w, &h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
}
