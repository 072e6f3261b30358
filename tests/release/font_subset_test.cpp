// korin-font.otf, the face shipped for systems without a Japanese one, holds every character the game
// draws: the catalogue's names and descriptions, and whatever the screens draw as they are played.
// A new text with a character the subset lacks fails here.
#include "release_support.h"
#include "test_support.h"

#include "stage/catalogue.h"

#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string subsetFont() {
    return buildDir() + "/korin-font.otf";
}

#define REQUIRE_SUBSET()                                                                                     \
    if (!fs::exists(subsetFont()))                                                                           \
    GTEST_SKIP() << "no " << subsetFont() << " (it needs python3-fonttools and fonts-noto-cjk)"

std::vector<uint32_t> codePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = more ? c & (0x3Fu >> more) : c;
        for (int k = 1; k <= more && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += size_t(more) + 1;
    }
    return out;
}

TEST(FontSubset, HoldsEveryNameAndDescriptionOfTheCatalogue) {
    REQUIRE_SUBSET();
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont(subsetFont().c_str(), 16);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    std::vector<std::string> texts;
    int32_t cleared[StageCount], none[StageCount] = {};
    for (int32_t& c : cleared)
        c = 1;
    for (int set = 0; set <= SetCount; ++set) {
        texts.push_back(setName(set));
        texts.push_back(setDescription(set));
        for (int i = 0; i < setSize(set); ++i) {
            texts.push_back(stageDisplayName(set, i, cleared));
            texts.push_back(stageDisplayName(set, i, none));
        }
    }
    int checked = 0;
    for (const std::string& text : texts) {
        for (uint32_t cp : codePoints(text)) {
            ++checked;
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp))
                << "U+" << std::hex << cp << " of \"" << text << "\"";
        }
    }
    EXPECT_GT(checked, 1000);
    TTF_CloseFont(font);
    TTF_Quit();
}

// The headless runner with no system font (an empty fontconfig) takes the face from its folder.
struct FontRun {
    int status;
    std::string err;
};

FontRun runWithFace(const std::string& face, const std::string& script) {
    fs::create_directories("run/replay");
    fs::copy_file(face, "run/korin-font.otf", fs::copy_options::overwrite_existing);
    writeTextFile("empty-fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    writeTextFile("script.txt", script);
    CommandResult r = runCommand("FONTCONFIG_FILE=" + shellQuoted(fs::absolute("empty-fonts.conf").string()) +
                                 " SDL_AUDIODRIVER=dummy " + shellQuoted(buildDir() + "/korin-headless") +
                                 " --dir run --script script.txt --archive " +
                                 shellQuoted(buildDir() + "/tpabj.dat") + " 2>err.txt >out.txt");
    return FontRun{r.status, readFile("err.txt")};
}

TEST(FontSubset, EveryScreenDrawsWithItsCharacters) {
    REQUIRE_SUBSET();
    TempWorkDir work;
    // A stage with its HUD, cleared by its stored proof, the next one paused and left, the set list,
    // the title, the time attack list and its groups, and the three groups of the options.
    std::string script = "100 tap Z\n150 tap Z\n" + proofInput("stage8-keyboard.proof", 212) +
                         "600 tap ESC\n620 down Z\n620 down X\n625 tap ESC\n626 up Z\n626 up X\n660 tap X\n"
                         "690 tap DOWN\n700 tap Z\n750 tap RIGHT\n760 tap RIGHT\n770 tap X\n800 tap DOWN\n"
                         "810 tap Z\n850 tap RIGHT\n860 tap RIGHT\n870 tap RIGHT\n890 tap X\n950 end\n";
    FontRun run = runWithFace(subsetFont(), script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("no font found"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("the font has no character"), std::string::npos) << run.err;
}

// The check above can fail: a face cut down to a few letters is reported character by character.
TEST(FontSubset, AFaceWithoutTheGamesCharactersIsReported) {
    REQUIRE_SUBSET();
    TempWorkDir work;
    CommandResult cut = runCommand("/usr/bin/python3 -m fontTools.subset " + shellQuoted(subsetFont()) +
                                   " --text=ABC --output-file=letters.otf");
    ASSERT_EQ(cut.status, 0) << cut.out;
    FontRun run = runWithFace("letters.otf", "100 end\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the font has no character U+30B2"), std::string::npos) << run.err; // ゲ
}

} // namespace
