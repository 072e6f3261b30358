// The game code compiles for Windows with Debian's MinGW-w64 cross compiler, as the README's
// check does (cmake/game_code_only.cmake): every game source, the headless runner and the packer, the
// Wii Remote kit with its native Windows writes, and the resource file with icon 107.
#include "release_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The archive members' names, one a line, as `ar t` lists them.
std::set<std::string> members(const std::string& listing) {
    std::set<std::string> names;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

TEST(CrossCompile, GameCodeCompilesForWindows) {
    if (runCommand("command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++").status !=
        0)
        GTEST_SKIP() << "no MinGW-w64 cross compiler (scripts/install-deps.sh installs it)";
    TempWorkDir work;
    std::string cmake = shellQuoted(cmakeCommand());
    CommandResult r =
        runCommand(cmake + " -S " + shellQuoted(sourceDir()) + " -B out --toolchain " +
                   shellQuoted(sourceDir() + "/cmake/mingw-w64-x86_64.cmake") +
                   " -DKORIN_GAME_CODE_ONLY=ON -DCMAKE_BUILD_TYPE=Release && " + cmake + " --build out -j8");
    ASSERT_EQ(r.status, 0) << r.out;

    // Every game source is in the check, so none can slip past it.
    std::set<std::string> game = members(runCommand("x86_64-w64-mingw32-ar t out/libkorin_game_check.a").out);
    int sources = 0;
    for (const char* folder : {"app", "input", "stage", "player", "session", "menu", "scenery"}) {
        for (const fs::directory_entry& e : fs::directory_iterator(sourceDir() + "/src/" + folder)) {
            if (e.path().extension() != ".cpp") continue;
            ++sources;
            EXPECT_EQ(game.count(e.path().filename().string() + ".obj"), 1u) << e.path();
        }
    }
    EXPECT_GT(sources, 0);
    EXPECT_EQ(game.count("main.cpp.obj"), 1u);
    EXPECT_EQ(game.count("files.cpp.obj"), 1u);

    std::set<std::string> tools =
        members(runCommand("x86_64-w64-mingw32-ar t out/libkorin_tools_check.a").out);
    EXPECT_EQ(tools.count("script.cpp.obj"), 1u);
    EXPECT_EQ(tools.count("main.cpp.obj"), 1u); // the runner and the packer, by one name

    std::set<std::string> kit = members(runCommand("x86_64-w64-mingw32-ar t out/libkorin_kit_check.a").out);
    EXPECT_EQ(kit.count("kit.cpp.obj"), 1u);
    EXPECT_EQ(kit.count("transport_hid.cpp.obj"), 1u);

    // The resource file compiled, and its object holds the icon group 107 with its four sizes.
    std::string res = "out/CMakeFiles/korin_resource_check.dir/packaging/windows/korin.rc.res";
    ASSERT_TRUE(fs::exists(res)) << r.out;
    CommandResult rc = runCommand("x86_64-w64-mingw32-windres -J coff -O rc -i " + shellQuoted(res));
    ASSERT_EQ(rc.status, 0) << rc.out;
    EXPECT_NE(rc.out.find("\n107 14 /* RT_GROUP_ICON */"), std::string::npos) << rc.out;
    int icons = 0;
    for (size_t at = rc.out.find("/* RT_ICON */"); at != std::string::npos;
         at = rc.out.find("/* RT_ICON */", at + 1))
        ++icons;
    EXPECT_EQ(icons, 4);
}

} // namespace
