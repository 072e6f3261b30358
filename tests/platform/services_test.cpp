// The platform's services on the real headless platform: start-up and the message pump, the clock,
// random numbers, files, keyboard, joypads and sound.
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "test_support.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class HeadlessTest : public ::testing::Test {
  protected:
    // SDL_VIDEODRIVER is cleared first, since a value left in the environment would override the
    // offscreen driver and change which renderer these tests see.
    void SetUp() override {
        unsetenv("SDL_VIDEODRIVER");
        enableHeadless(false);
        ASSERT_TRUE(startLibrary());
    }
    void TearDown() override {
        shutdownLibrary();
        // Scripted keys and pad state can be set without a running library, as the keyboard and
        // joypad tests do, so they are reset by hand here; otherwise a key held in one test would
        // still be down in the next.
        headlessReleaseAllKeys();
        headlessSetPadConnected(false);
        headlessSetPadButtons(0);
    }
    TempWorkDir dir;
};

// A mono 16-bit 44.1 kHz tone of the given length, as tpabj/<name>.
std::string writeWav(const std::string& name, int ms) {
    // 1500 ms gives 66150 samples, which is 132300 bytes of data.
    int samples = 44100 * ms / 1000;
    std::vector<uint8_t> b;
    // WAV fields are little-endian, so the lowest byte goes out first whatever the host's own
    // order: 44100 is 0xAC44 and is written as 44 AC 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of headers remain after it, then
    // the samples at 2 bytes each.
    u32(uint32_t(36 + samples * 2));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format block is 16 bytes long: PCM, one channel, sample rate, bytes per second, bytes
    // per frame, bits per sample. The order is fixed by the format.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(44100 * 2);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(uint32_t(samples * 2));
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(int16_t(8000 * std::sin(i * 0.05))));
    // Built from two iterators so that zero bytes among the samples do not end the string early.
    writeTextFile("tpabj/" + name, std::string(b.begin(), b.end()));
    // The file is written with a slash, but the path handed back has the backslash form that the
    // loading functions are given throughout these tests.
    return "tpabj\\" + name;
}

// A PCM WAV file of `frames` sample frames as tpabj/<name>; `cut` bytes are missing at its end.
std::string writeWave(const std::string& name, int channels, int bits, int frames, int cut = 0) {
    // 5000 mono frames of 24 bits give 15000 bytes. The headers state this full length even when
    // cut is not zero, so a cut file promises more data than it holds.
    const uint32_t dataBytes = uint32_t(frames * channels * bits / 8);
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataBytes, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(uint32_t(channels), 2);
    put(22050, 4);
    put(uint32_t(22050 * channels * bits / 8), 4);
    put(uint32_t(channels * bits / 8), 2);
    put(uint32_t(bits), 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(dataBytes, 4);
    // Neighbouring bytes differ, and i / 7 keeps the pattern from repeating every 256 bytes, so
    // samples that were shifted or dropped in decoding would show up in a byte comparison.
    for (uint32_t i = 0; i < dataBytes; ++i)
        b.push_back(uint8_t(i * 37 + i / 7));
    // cut must not be larger than the file, or the unsigned subtraction wraps to a huge size. The
    // cut of 1001 used below leaves 8999 of 10000 data bytes, so the last 16-bit sample is left
    // half there.
    b.resize(b.size() - size_t(cut));
    writeTextFile("tpabj/" + name, std::string(b.begin(), b.end()));
    return "tpabj\\" + name;
}

// The decoding a playing sound plays, found through the channel that plays it.
const Mix_Chunk* playingChunk() {
    // Mix_AllocateChannels(-1) changes nothing and returns the current number of channels. The
    // first busy channel wins, so the answer names a particular sound only while no other is
    // playing.
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (Mix_Playing(c)) return Mix_GetChunk(c);
    return nullptr;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator gives names in no fixed order and includes folders, so callers compare either a
    // single expected name or just the number of entries.
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

} // namespace

// ---- start-up and the message pump ----

TEST(StartTest, WithoutADisplayTheLibraryDoesNotStart) {
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "this machine has a display device";
    // The threadsafe style runs the test program again for the child instead of only forking it,
    // so the child does not inherit headless mode or SDL state from earlier tests, and its changes
    // to the environment end with it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 means that the start was refused and libraryStarted() agrees. The text is
    // matched against what the child wrote to stderr, so a silent refusal fails too.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
            setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
            bool started = startLibrary();
            std::_Exit(started || libraryStarted() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "cannot open the game window");
}

// A plain TEST, because HeadlessTest would already have started the library. Without it, queries
// give false or an empty name, makers give handle 0 and drawing calls simply return; the test
// needs every earlier one to have shut the library down.
TEST(StartTest, NothingHappensBeforeTheLibraryStarts) {
    TempWorkDir dir;
    EXPECT_FALSE(libraryStarted());
    EXPECT_STREQ(rendererName(), "");
    // Four pixels are enough only because readScreen must refuse before it copies anything; a
    // whole screen would run far past this array.
    uint32_t pixels[4] = {};
    EXPECT_FALSE(readScreen(pixels));
    EXPECT_EQ(makeScreenImage(640, 480), 0);
    EXPECT_EQ(createFont(16, 3), 0);
    drawBox(0, 0, 10, 10, 0xFFFFFF, true);
    drawText(0, 0, "ころりん", 0xFFFFFF);
    clearScreen();
    flipScreen();
    EXPECT_FALSE(saveScreenPng("shot.png"));
    EXPECT_FALSE(fs::exists("shot.png"));
}

TEST_F(HeadlessTest, RendererIsNamedWhileTheLibraryRuns) {
    EXPECT_TRUE(libraryStarted());
    // Copied into a string so that the name outlives the shutdown below and can be compared with
    // the one after the restart.
    std::string name = rendererName();
    EXPECT_TRUE(name == "opengl" || name == "software") << name;
    shutdownLibrary();
    EXPECT_FALSE(libraryStarted());
    EXPECT_STREQ(rendererName(), "");
    ASSERT_TRUE(startLibrary());
    EXPECT_EQ(name, rendererName());
}

TEST_F(HeadlessTest, ClosingTheWindowEndsThePumpUntilRestart) {
    EXPECT_TRUE(pumpMessages());
    changeWindowMode(false); // full screen and back while running
    changeWindowMode(true);
    EXPECT_TRUE(pumpMessages());
    headlessCloseWindow();
    EXPECT_FALSE(pumpMessages());
    // Asked a second time because closing is a lasting state, not one event that the first pump
    // uses up. Only the restart below clears it.
    EXPECT_FALSE(pumpMessages());
    shutdownLibrary();
    ASSERT_TRUE(startLibrary());
    EXPECT_TRUE(pumpMessages());

    // A quit event from SDL is the other way to the same end. It is tried after the restart, since
    // the pump had already ended before it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(pumpMessages());
}

TEST_F(HeadlessTest, AMinimisedHeadlessWindowDoesNotWait) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    // Set before the pump runs, so that the queued loss of focus is handled while the key is down
    // and has the chance to release it wrongly.
    headlessSetKey(Scan::Z, true);
    EXPECT_TRUE(pumpMessages());    // a waiting pump would never come back: nothing restores the window
    EXPECT_EQ(keyDown(Scan::Z), 1); // scripted keys stay down
}

TEST(TextTest, WithoutAnyFontTextDrawsNothing) {
    // A separate process keeps the empty font configuration, and whatever the font library loads
    // from it, away from the other tests that draw text.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells which step failed: 2 the start, 3 reading the screen, 4 a lit pixel, 5 a
    // font handle given although no font exists. The matched text comes from debugLine, which
    // shows that the program carried on after the failed drawing and that debug output does not
    // depend on a font.
    EXPECT_EXIT(
        {
            TempWorkDir dir;
            writeTextFile("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
            setenv("FONTCONFIG_FILE", (dir.path + "/fonts.conf").c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            enableHeadless(false);
            if (!startLibrary()) std::_Exit(2);
            setDefaultFontType(3);
            drawText(100, 100, "ころりん", 0xFFFFFF);
            int font = createFont(30, 3);
            drawTextWithFont(100, 200, "ころりん", 0xFFFFFF, font);
            debugLine("still printed");
            flipScreen();
            std::vector<uint32_t> px(640 * 480);
            if (!readScreen(px.data())) std::_Exit(3);
            for (uint32_t p : px)
                if (p & 0xFFFFFF) std::_Exit(4);
            shutdownLibrary();
            std::_Exit(font == 0 ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "still printed");
}

// ---- clock and random numbers ----

TEST(ClockTest, VirtualClockAdvancesBySleepingAndWrapsAt31Bits) {
    // With false the clock is virtual: sleepMs moves it on by the time asked, so exact values can
    // be expected below.
    enableHeadless(false);
    headlessSetClock(0x7ffffff0);
    int32_t t0 = clockMs();
    EXPECT_EQ(t0, 0x7ffffff0);
    int sleeps = 0;
    // The start lies 16 ms before 2^31, so the sixteenth sleep brings the clock to 0x80000000,
    // which reads as 0 in 31 bits. clockDiff still gives 16 there; a plain subtraction would turn
    // negative and the loop would keep waiting.
    while (clockDiff(clockMs(), t0) < 16) {
        sleepMs(1);
        ++sleeps;
    }
    EXPECT_EQ(sleeps, 16);
    EXPECT_EQ(clockMs(), 0);
    sleepMs(40);
    // Zero and negative times leave the clock where it is, so it stays at 40, and the distance
    // from t0 is 16 + 40 = 56.
    sleepMs(0);
    sleepMs(-5);
    EXPECT_EQ(clockMs(), 40);
    EXPECT_EQ(clockDiff(clockMs(), t0), 56);

    struct Case {
        int32_t later, earlier, diff;
    };
    // Differences are taken modulo 2^31: from 0x7ffffffb it is 5 ms to the wrap and 5 more after
    // it, so 10. Times given in the wrong order do not give a negative number: 0 minus 1 becomes
    // 0x7fffffff.
    for (const Case& c : {Case{5, 0x7ffffffb, 10}, Case{100, 50, 50}, Case{0, 0, 0},
                          Case{0x7fffffff, 0, 0x7fffffff}, Case{0, 1, 0x7fffffff}})
        EXPECT_EQ(clockDiff(c.later, c.earlier), c.diff) << c.later << " - " << c.earlier;
}

TEST(ClockTest, RealtimeClockFollowsTheWallClock) {
    enableHeadless(true);
    headlessSetClock(0x7ffffff0); // ignored: the clock is real
    int32_t t0 = clockMs();
    sleepMs(20);
    // One millisecond is allowed for, as both readings are rounded to whole milliseconds. The
    // upper bound is very loose because a busy machine may sleep much longer; it only rules out a
    // difference that went backwards and wrapped.
    EXPECT_GE(clockDiff(clockMs(), t0), 19);
    EXPECT_LT(clockDiff(clockMs(), t0), 0x40000000);
    // The mode outlives the test, so the virtual clock is put back for those that follow.
    enableHeadless(false);
}

TEST(RandomTest, DrawsCoverTheWholeRangeEvenly) {
    seedRandom(1);
    for (int n : {1, 2, 6, 31}) {
        // The upper bound is itself a possible draw, so n = 6 has seven values and needs seven
        // counters.
        std::vector<int> counts(size_t(n + 1), 0);
        const int per = 3000;
        for (int i = 0; i < per * (n + 1); ++i) {
            int r = randomInt(n);
            ASSERT_GE(r, 0);
            ASSERT_LE(r, n);
            ++counts[size_t(r)];
        }
        for (int v = 0; v <= n; ++v) {
            // About 3000 draws are expected for a value and 2551 to 3449 are accepted. Chance
            // alone strays by some 50, so only a real bias falls outside, such as a bound that is
            // never drawn. The fixed seed makes the result repeatable.
            EXPECT_GT(counts[size_t(v)], per * 85 / 100) << "n " << n << " value " << v;
            EXPECT_LT(counts[size_t(v)], per * 115 / 100) << "n " << n << " value " << v;
        }
    }
    EXPECT_EQ(randomInt(0), 0);
    EXPECT_EQ(randomInt(-3), 0);
    // This range has INT_MAX + 1 values, a count that does not fit in an int, so computing n + 1
    // as an int would overflow.
    int big = randomInt(INT_MAX);
    EXPECT_GE(big, 0);
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
    auto sequence = [](uint32_t seed) {
        seedRandom(seed);
        std::vector<int> v;
        for (int i = 0; i < 64; ++i)
            v.push_back(randomInt(1000));
        return v;
    };
    EXPECT_EQ(sequence(42), sequence(42));
    EXPECT_NE(sequence(42), sequence(43));
    // Seeds 0 and 1 are compared as well because a generator that swaps a zero seed for 1 would
    // give both the same sequence.
    EXPECT_NE(sequence(0), sequence(1));
}

// ---- files ----

TEST(FilesTest, AnAtomicWriteReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempWorkDir dir;
    std::vector<uint8_t> first(2000), second(2000);
    // Both contents have the same length but different bytes: the second holds only 249 to 255. A
    // file left half old and half new would therefore fail the comparison, though its size would
    // be right.
    for (int i = 0; i < 2000; ++i)
        first[size_t(i)] = uint8_t(i), second[size_t(i)] = uint8_t(255 - i % 7);
    ASSERT_TRUE(writeFileAtomic("KorinSave.dat", first.data(), 2000));
    // A mode that a newly made file would not normally get, so that it survives only if the
    // replacement takes it over from the old file.
    ASSERT_EQ(::chmod("KorinSave.dat", 0640), 0);
    ASSERT_TRUE(writeFileAtomic("KorinSave.dat", second.data(), 2000));
    std::vector<uint8_t> back;
    ASSERT_TRUE(readFileBytes("KorinSave.dat", back, 4000));
    EXPECT_EQ(back, second);
    // The last argument is an upper limit, not a required size: with 4000 the whole file of 2000
    // bytes arrives, with 100 just its beginning, and both count as success.
    ASSERT_TRUE(readFileBytes("KorinSave.dat", back, 100));
    EXPECT_EQ(back, std::vector<uint8_t>(second.begin(), second.begin() + 100));
    EXPECT_TRUE(fileExists("KorinSave.dat"));
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"KorinSave.dat"});
    struct stat st {};
    ASSERT_EQ(::stat("KorinSave.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the file keeps its permissions
}

TEST(FilesTest, BackslashesSeparateFolders) {
    TempWorkDir dir;
    fs::create_directory("replay");
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(writeFileAtomic("replay\\replay12.dat", bytes, 3));
    // Checked through the file system with a slash, because on Linux a backslash is an ordinary
    // character: an untranslated name would make one oddly named file in the working folder, and
    // the platform's own functions would still find it.
    EXPECT_TRUE(fs::exists("replay/replay12.dat"));
    EXPECT_TRUE(fileExists("replay\\replay12.dat"));
    std::vector<uint8_t> back;
    ASSERT_TRUE(readFileBytes("replay\\replay12.dat", back, 10));
    EXPECT_EQ(back, std::vector<uint8_t>(bytes, bytes + 3));
    EXPECT_EQ(filesIn("replay"), std::vector<std::string>{"replay12.dat"});
}

TEST(FilesTest, WhereThePlainWriteWouldFailNothingIsWritten) {
    TempWorkDir dir;
    const uint8_t old[4] = {9, 9, 9, 9}, fresh[4] = {1, 2, 3, 4};
    ASSERT_TRUE(writeFileAtomic("KorinSave.dat", old, 4));
    // Renaming a new file over an old one needs permission for the folder, not for the file, so an
    // atomic write could replace a read-only save unless the file's own permission is looked at
    // first.
    ASSERT_EQ(::chmod("KorinSave.dat", 0444), 0);
    EXPECT_FALSE(writeFileAtomic("KorinSave.dat", fresh, 4));
    std::vector<uint8_t> back;
    ASSERT_TRUE(readFileBytes("KorinSave.dat", back, 10));
    EXPECT_EQ(back, std::vector<uint8_t>(old, old + 4));

    EXPECT_FALSE(writeFileAtomic("replay\\replay3.dat", fresh, 4)); // the game never makes replay/
    EXPECT_FALSE(fs::exists("replay"));
    fs::create_directory("folder");
    EXPECT_FALSE(writeFileAtomic("folder", fresh, 4));
    // Just the save and the folder remain: none of the three refused writes left a temporary file.
    EXPECT_EQ(filesIn(".").size(), 2u);
}

TEST(FilesTest, MissingFilesCannotBeRead) {
    TempWorkDir dir;
    // Filled beforehand, so the test can tell that a failed read empties the vector and does not
    // leave old bytes for a caller to take as data.
    std::vector<uint8_t> out{1, 2};
    EXPECT_FALSE(readFileBytes("none.dat", out, 10));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(fileExists("none.dat"));
    fs::create_directory("replay");
    // A folder exists but is not a file. Linux lets a folder be opened for reading, so a
    // successful open alone would not be enough to tell the two apart.
    EXPECT_FALSE(fileExists("replay"));
    EXPECT_FALSE(readFileBytes("replay", out, 10));
}

// ---- keyboard ----

TEST(KeyboardTest, HeadlessKeysAreReadByScanCode) {
    enableHeadless(false);
    headlessSetKey(Scan::Z, true);
    headlessSetKey(Scan::Up, true);
    headlessSetKey(300, true); // outside the table: ignored
    uint8_t state[256];
    readKeyboard(state);
    // All 256 entries are checked because state starts uninitialised: readKeyboard has to write
    // the zeros for the keys that are up as well as the ones for those that are down.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(state[i], i == Scan::Z || i == Scan::Up ? 1 : 0) << i;
    EXPECT_EQ(keyDown(Scan::Z), 1);
    EXPECT_EQ(keyDown(Scan::X), 0);
    EXPECT_EQ(keyDown(-1), 0);
    EXPECT_EQ(keyDown(256), 0);
    headlessSetKey(Scan::Z, false);
    EXPECT_EQ(keyDown(Scan::Z), 0);
    headlessReleaseAllKeys();
    EXPECT_EQ(keyDown(Scan::Up), 0);
}

TEST(KeyboardTest, ScriptKeyNamesGiveScanCodes) {
    struct Case {
        const char* name;
        int scan;
    };
    // A single digit names the key that carries it, so "5" gives 6, while "05" is taken as the
    // number 5. Numbers may reach 255, the end of the key table. Letter case does not matter, and
    // a name must match as a whole: "F1X" gives -1, not F1.
    const Case cases[] = {
        {"UP", 200},   {"DOWN", 208},  {"LEFT", 203},  {"RIGHT", 205}, {"Z", 44},   {"X", 45},
        {"ESC", 1},    {"RETURN", 28}, {"RSHIFT", 54}, {"SPACE", 57},  {"F1", 59},  {"F3", 61},
        {"F10", 68},   {"F11", 87},    {"F12", 88},    {"A", 30},      {"Q", 16},   {"M", 50},
        {"P", 25},     {"L", 38},      {"1", 2},       {"9", 10},      {"0", 11},   {"5", 6},
        {"05", 5},     {"200", 200},   {"255", 255},   {"256", -1},    {"z", 44},   {"f12", 88},
        {"F13", -1},   {"F0", -1},     {"F1X", -1},    {"FOO", -1},    {"", -1},    {"LSHIFT", 42},
        {"LCTRL", 29}, {"RCTRL", 157}, {"LALT", 56},   {"RALT", 184},  {"TAB", 15}, {"BACKSPACE", 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanCodeByName(c.name), c.scan) << c.name;
    EXPECT_EQ(scanCodeByName(nullptr), -1);
}

TEST_F(HeadlessTest, SdlKeyEventsBecomeDirectInputScanCodes) {
    struct Case {
        SDL_Scancode sdl;
        int scan;
    };
    // Many of the extended keys have the code of their plain partner plus 128: Return is 28 and
    // keypad Enter 156, left Ctrl is 29 and right Ctrl 157.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},     {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},     {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_X, 45},       {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_LALT, 56},      {SDL_SCANCODE_SPACE, 57},   {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},       {SDL_SCANCODE_KP_7, 71},    {SDL_SCANCODE_KP_5, 76},
        {SDL_SCANCODE_KP_0, 82},      {SDL_SCANCODE_F11, 87},     {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},  {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_RALT, 184},     {SDL_SCANCODE_HOME, 199},   {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_PAGEUP, 201},   {SDL_SCANCODE_LEFT, 203},   {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_END, 207},      {SDL_SCANCODE_DOWN, 208},   {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_INSERT, 210},   {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_INTERNATIONAL3, 125},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = c.sdl;
        SDL_PushEvent(&e);
        // A pushed event changes nothing until the pump takes it from the queue. SDL_PushEvent
        // also leaves SDL's own keyboard state alone, so the key shows as down only if the
        // platform follows the events themselves.
        ASSERT_TRUE(pumpMessages());
        EXPECT_EQ(keyDown(c.scan), 1) << SDL_GetScancodeName(c.sdl);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        ASSERT_TRUE(pumpMessages());
        EXPECT_EQ(keyDown(c.scan), 0) << SDL_GetScancodeName(c.sdl);
    }
}

// ---- joypads ----

TEST(JoypadTest, TheHeadlessPadIsPadOneWhileConnected) {
    enableHeadless(false);
    headlessSetPadButtons(0x1011);
    // Buttons set while the pad is unplugged read as nothing, but they are kept: the same 0x1011
    // appears once the pad is connected.
    EXPECT_EQ(readJoypad(1), 0u);
    headlessSetPadConnected(true);
    EXPECT_EQ(readJoypad(1), 0x1011u);
    // Pads are numbered from 1, so 0 is no pad either.
    for (int other : {0, 2, 4, 5, -1})
        EXPECT_EQ(readJoypad(other), 0u) << other;
    headlessSetPadConnected(false);
    EXPECT_EQ(readJoypad(1), 0u);
    // There is no TearDown in this plain TEST, so the scripted pad is put back by hand.
    headlessSetPadButtons(0);
}

namespace {

// An SDL virtual joystick, the way a test plugs a pad in.
struct VirtualPad {
    // -1 means that nothing is attached, which lets detach() be called again without harm.
    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;

    // SDL must be running. The counts decide which axes, buttons and hats can be set later; false
    // means that the pad could not be attached or opened.
    bool attach(SDL_JoystickType type, int axes, int buttons, int hats) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = Uint16(type);
        desc.naxes = Uint16(axes);
        desc.nbuttons = Uint16(buttons);
        desc.nhats = Uint16(hats);
        desc.vendor_id = 0x1234; // a mapping file finds a pad by its vendor and product
        desc.product_id = 0x5678;
        desc.name = "Test Pad";
        deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        if (deviceIndex < 0) return false;
        // The test needs an opening of its own to set the pad's state. SDL counts openings, so
        // closing this one does not close one held by the platform.
        joystick = SDL_JoystickOpen(deviceIndex);
        return joystick != nullptr;
    }
    void detach() {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
        // The index is a position in SDL's device list, so it fits only as long as no other pad
        // has come or gone since attach().
        if (deviceIndex >= 0) SDL_JoystickDetachVirtual(deviceIndex);
        deviceIndex = -1;
    }
};

// The state word after the pump has seen the pad's new state.
uint32_t padWord() {
    // The pump lets SDL pass on the values set on the virtual pad, and also its arrival or
    // removal; reading straight away would give the previous state.
    pumpMessages();
    return readJoypad(1);
}

} // namespace

TEST_F(HeadlessTest, GameControllerButtonsAndSticksMapToTheStateWord) {
    VirtualPad pad;
    // With this type SDL makes a mapping by itself, so no mapping file is needed, and the button
    // and axis numbers below can be SDL's controller constants.
    ASSERT_TRUE(
        pad.attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0))
        << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(pad.deviceIndex));
    // Triggers rest at the bottom of their travel.
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    EXPECT_EQ(padWord(), 0u);

    struct ButtonCase {
        SDL_GameControllerButton button;
        uint32_t bit;
    };
    // The directions take the lowest four bits and the buttons start at 0x10. The triggers' bits
    // 0x100 and 0x200 are missing here because SDL reports triggers as axes; they follow below.
    const ButtonCase buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, 0x10},
        {SDL_CONTROLLER_BUTTON_B, 0x20},
        {SDL_CONTROLLER_BUTTON_X, 0x40},
        {SDL_CONTROLLER_BUTTON_Y, 0x80},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x400},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x800},
        {SDL_CONTROLLER_BUTTON_START, 0x1000},
        {SDL_CONTROLLER_BUTTON_BACK, 0x2000},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x1},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x2},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x4},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x8},
    };
    for (const ButtonCase& c : buttons) {
        SDL_JoystickSetVirtualButton(pad.joystick, c.button, 1);
        // The whole word is compared, so a button that sets a second bit fails too. It is let go
        // afterwards so that it does not show in the next case.
        EXPECT_EQ(padWord(), c.bit) << SDL_GameControllerGetStringForButton(c.button);
        SDL_JoystickSetVirtualButton(pad.joystick, c.button, 0);
    }
    EXPECT_EQ(padWord(), 0u);

    // Joystick axis values; the triggers' travel runs from -32768 to 32767 here.
    struct AxisCase {
        SDL_GameControllerAxis axis;
        int16_t value;
        uint32_t bits;
    };
    // The values lie on both sides of the limits: a stick counts somewhere between 7000 and 9000,
    // a trigger around half its travel. SDL turns -32768 to 32767 into 0 to 32767 for triggers, so
    // 2000 arrives as about 17384 and -2000 as about 15384. The right stick gives nothing even at
    // its end.
    const AxisCase axes[] = {
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 2000, 0x100},  {SDL_CONTROLLER_AXIS_TRIGGERLEFT, -2000, 0},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 2000, 0x200}, {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -2000, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, -9000, 0x2},         {SDL_CONTROLLER_AXIS_LEFTX, -7000, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, 9000, 0x4},          {SDL_CONTROLLER_AXIS_LEFTY, 9000, 0x1},
        {SDL_CONTROLLER_AXIS_LEFTY, -9000, 0x8},         {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
    };
    for (const AxisCase& c : axes) {
        bool trigger =
            c.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || c.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(pad.joystick, c.axis, c.value);
        EXPECT_EQ(padWord(), c.bits) << SDL_GameControllerGetStringForAxis(c.axis) << " " << c.value;
        // Rest is a different value for each kind: 0 would leave a trigger pressed halfway, right
        // at its limit, and could disturb the next case.
        SDL_JoystickSetVirtualAxis(pad.joystick, c.axis, trigger ? -32768 : 0);
    }

    // Pulled out while a button is held.
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(padWord(), 0x10u);
    pad.detach();
    // The held button has to go with the pad; a word kept from the last reading would leave A
    // pressed for good.
    EXPECT_EQ(padWord(), 0u);
}

TEST_F(HeadlessTest, PlainJoysticksGiveButtonIAsBit0x10ShiftedByI) {
    VirtualPad pad;
    // An unknown type gets no mapping from SDL, so the platform has to read the raw buttons, axes
    // and hat.
    ASSERT_TRUE(pad.attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 1)) << SDL_GetError();
    ASSERT_FALSE(SDL_IsGameController(pad.deviceIndex));
    EXPECT_EQ(padWord(), 0u);
    for (int i = 0; i < 12; ++i) {
        SDL_JoystickSetVirtualButton(pad.joystick, i, 1);
        // Twelve buttons fill bits 4 to 15: button 0 gives 0x10 and button 11 gives 0x8000.
        EXPECT_EQ(padWord(), 0x10u << i) << i;
        SDL_JoystickSetVirtualButton(pad.joystick, i, 0);
    }
    // One diagonal hat position stands for two directions, left 0x2 and up 0x8, so the word is
    // 0xA.
    SDL_JoystickSetVirtualHat(pad.joystick, 0, SDL_HAT_LEFTUP);
    EXPECT_EQ(padWord(), 0x2u | 0x8u);
    // Centred before the axes move, or left and up would stay set beside right and down.
    SDL_JoystickSetVirtualHat(pad.joystick, 0, SDL_HAT_CENTERED);
    SDL_JoystickSetVirtualAxis(pad.joystick, 0, 20000);
    SDL_JoystickSetVirtualAxis(pad.joystick, 1, 20000);
    EXPECT_EQ(padWord(), 0x4u | 0x1u);
    pad.detach();
    EXPECT_EQ(padWord(), 0u);
}

TEST_F(HeadlessTest, GameControllerDbInTheWorkingFolderAddsMappings) {
    VirtualPad pad;
    ASSERT_TRUE(pad.attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 0));
    char guid[64];
    // The pad is attached this first time only to learn its GUID, which SDL derives from what
    // describes the device. Attaching the same description later gives the same GUID, so the line
    // in the file will fit it.
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(pad.deviceIndex), guid, sizeof guid);
    pad.detach();
    shutdownLibrary();

    // Written while the library is down, so that the next start finds it in the working folder.
    // Buttons 7, 6 and 0 become A, B and start, an order that the plain numbering would not give.
    writeTextFile("gamecontrollerdb.txt",
                  std::string("# test pad\n") + guid +
                      ",Test Pad,a:b7,b:b6,start:b0,leftx:a0,lefty:a1,platform:Linux,\n");
    ASSERT_TRUE(startLibrary());
    ASSERT_TRUE(pad.attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 12, 0));
    // The same kind of pad was no game controller in the plain joystick test, so the mapping must
    // come from the file.
    ASSERT_TRUE(SDL_IsGameController(pad.deviceIndex));
    SDL_JoystickSetVirtualButton(pad.joystick, 7, 1);
    EXPECT_EQ(padWord(), 0x10u); // mapped as A, not as plain button 7
    SDL_JoystickSetVirtualButton(pad.joystick, 7, 0);
    SDL_JoystickSetVirtualButton(pad.joystick, 0, 1);
    // Button 0 is start in the file; read as a plain button it would have given 0x10.
    EXPECT_EQ(padWord(), 0x1000u);
    pad.detach();
}

// ---- sound ----

TEST_F(HeadlessTest, SoundsPlayOnUpToTheirBufferCount) {
    // Long enough for the sounds to be still running while the checks are made.
    std::string path = writeWav("tone.wav", 1500);
    int once = loadSound(path.c_str(), 1);
    int twice = loadSound(path.c_str(), 2);
    ASSERT_NE(once, 0);
    ASSERT_NE(twice, 0);
    EXPECT_FALSE(soundPlaying(once));
    for (int i = 0; i < 3; ++i)
        playSound(once);
    EXPECT_TRUE(soundPlaying(once));
    EXPECT_EQ(Mix_Playing(-1), 1); // restarted on its one buffer
    for (int i = 0; i < 3; ++i)
        playSound(twice);
    // One channel for the first sound and two for the second: its third play reuses a buffer
    // instead of taking another channel.
    EXPECT_EQ(Mix_Playing(-1), 3);
    stopSound(twice);
    EXPECT_FALSE(soundPlaying(twice));
    EXPECT_TRUE(soundPlaying(once));
    deleteSound(once);
    EXPECT_FALSE(soundPlaying(once));
    playSound(once);
    // A deleted handle plays nothing. -1 counts the busy channels of the whole mixer, so this also
    // shows that the deletion stopped the sound.
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(HeadlessTest, EnoughChannelsForEverySoundsBuffers) {
    std::string path = writeWav("tone.wav", 1500);
    std::vector<int> sounds;
    for (int i = 0; i < 12; ++i)
        sounds.push_back(loadSound(path.c_str(), 3));
    for (int s : sounds)
        for (int k = 0; k < 3; ++k)
            playSound(s);
    for (int s : sounds)
        EXPECT_TRUE(soundPlaying(s));
    // 12 sounds with 3 buffers need 36 channels, far more than the 8 that SDL_mixer starts with,
    // so the number has to grow with the loaded sounds or later plays would find no channel.
    EXPECT_EQ(Mix_Playing(-1), 36);
}

TEST_F(HeadlessTest, ASoundPlaysAtOnceAfterItsLoadWithTheSameDecodingAsEver) {
    // Pictures being decoded keep the workers busy while the sounds load.
    std::vector<int> pictures;
    for (int i = 0; i < 8; ++i) {
        std::string name = "big" + std::to_string(i) + ".png";
        SDL_Surface* big = SDL_CreateRGBSurfaceWithFormat(0, 1024, 1024, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(big, nullptr);
        SDL_FillRect(big, nullptr, 0xFF102030u + uint32_t(i));
        fs::create_directories("tpabj");
        ASSERT_EQ(IMG_SavePNG(big, ("tpabj/" + name).c_str()), 0);
        SDL_FreeSurface(big);
        pictures.push_back(loadImage(("tpabj\\" + name).c_str()));
    }
    // The cases vary channels, sample size and length, down to a single frame. Whether the mixer
    // can decode them all is left open: the loader only has to agree with it.
    const struct {
        const char* name;
        int channels, bits, frames, cut;
    } waves[] = {
        {"mono 16-bit", 1, 16, 30000, 0}, {"stereo 8-bit", 2, 8, 20000, 0}, {"mono 8-bit", 1, 8, 1, 0},
        {"24-bit", 1, 24, 5000, 0},       {"cut short", 1, 16, 5000, 1001},
    };
    for (const auto& w : waves) {
        SCOPED_TRACE(w.name);
        const std::string path = writeWave(std::string(w.name) + ".wav", w.channels, w.bits, w.frames, w.cut);
        std::string file = path;
        // "tpabj" has five letters, so index 5 is the backslash. SDL_mixer gets this path directly
        // and, on Linux, needs a slash there.
        file[5] = '/';
        // The reference for the comparison. Mix_LoadWAV converts to the format of the open device,
        // so it has to be loaded while the same device is in use as for the sound under test.
        Mix_Chunk* direct = Mix_LoadWAV(file.c_str());
        int sound = loadSound(path.c_str(), 2);
        EXPECT_EQ(sound != 0, direct != nullptr); // a file the mixer cannot decode gives no handle
        if (direct && sound) {
            EXPECT_FALSE(soundPlaying(sound));
            // Nothing pumps or waits between the load and this play, so a decoding that is still
            // under way must be finished by the play itself.
            playSound(sound);
            EXPECT_TRUE(soundPlaying(sound));
            // The sound of the previous round was stopped and deleted, so the one busy channel
            // belongs to this sound.
            const Mix_Chunk* played = playingChunk();
            ASSERT_NE(played, nullptr);
            // Equal lengths are required before the bytes are compared, since memcmp would
            // otherwise read past the shorter buffer.
            ASSERT_EQ(played->alen, direct->alen);
            EXPECT_EQ(std::memcmp(played->abuf, direct->abuf, direct->alen), 0);
            stopSound(sound);
        }
        if (direct) Mix_FreeChunk(direct);
        deleteSound(sound);
    }
    for (int p : pictures)
        deleteImage(p);
}

TEST_F(HeadlessTest, SoundsDeletedOrCutOffFromTheirDeviceBeforeTheirFirstPlayStillWork) {
    const std::string path = writeWave("tone.wav", 1, 16, 40000);
    // Deleted at once, then loaded again (from what was kept, or anew).
    for (int i = 0; i < 3; ++i)
        deleteSound(loadSound(path.c_str(), 1));
    int sound = loadSound(path.c_str(), 1);
    playSound(sound);
    EXPECT_TRUE(soundPlaying(sound));
    deleteSound(sound);

    // The device goes away before the first play; the sound is decoded again for the new one.
    sound = loadSound(path.c_str(), 1);
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    SDL_PushEvent(&e);
    // The pump is where the lost device is noticed and replaced. The handle has to stay valid
    // across that, as the caller is not told about it.
    ASSERT_TRUE(pumpMessages());
    playSound(sound);
    EXPECT_TRUE(soundPlaying(sound));
}

TEST_F(HeadlessTest, MissingOrBrokenSoundsGiveNoHandle) {
    writeTextFile("tpabj/bad.wav", "not a sound");
    EXPECT_EQ(loadSound("tpabj\\none.wav", 3), 0);
    EXPECT_EQ(loadSound("tpabj\\bad.wav", 3), 0);
    // 0 is what a failed load returns, so a caller may pass it on without checking; none of these
    // calls may touch another sound.
    for (int handle : {0, -1, 999}) {
        playSound(handle);
        stopSound(handle);
        deleteSound(handle);
        EXPECT_FALSE(soundPlaying(handle));
    }
}

TEST_F(HeadlessTest, MusicKeepsItsPathAndVolume) {
    std::string path = writeWav("loop.wav", 500);
    EXPECT_STREQ(currentMusic(), "");
    playMusic(path.c_str());
    EXPECT_STREQ(currentMusic(), path.c_str());
    EXPECT_TRUE(Mix_PlayingMusic());
    // Values are held to 0 to 255, and the mixer gets the matching share of its own 128 steps,
    // rounded down: 128 * 128 / 255 gives 64. Passing -1 to Mix_VolumeMusic only asks for the
    // volume.
    for (auto [set, got] : {std::pair{128, 128}, {300, 255}, {-4, 0}, {255, 255}}) {
        setMusicVolume(set);
        EXPECT_EQ(musicVolume(), got) << set;
        EXPECT_EQ(Mix_VolumeMusic(-1), got * MIX_MAX_VOLUME / 255) << set;
    }
    playMusic("tpabj\\missing.mp3"); // replaces the track; asked for, though silent
    EXPECT_FALSE(Mix_PlayingMusic());
    EXPECT_STREQ(currentMusic(), "tpabj\\missing.mp3");
    stopMusic();
    EXPECT_STREQ(currentMusic(), "");
}

// The volume belongs to the track playing: a fade or a pause never carries over to the next one,
// not even across a track that could not be played.
TEST_F(HeadlessTest, EveryTrackStartsAtFullVolume) {
    const std::string loop = writeWav("loop.wav", 500);
    // This file exists but cannot be decoded, which fails later in loading than a missing file
    // does; both must leave the volume in the same state.
    writeTextFile("tpabj/noise.mp3", "not music");
    for (const char* between : {"", "tpabj\\missing.mp3", "tpabj\\noise.mp3"}) {
        playMusic(loop.c_str());
        setMusicVolume(0);
        if (*between) {
            playMusic(between);
            EXPECT_FALSE(Mix_PlayingMusic()) << between;
            EXPECT_EQ(musicVolume(), 255) << between;
            setMusicVolume(40); // a fade running over the silent track
        }
        playMusic(loop.c_str());
        EXPECT_TRUE(Mix_PlayingMusic()) << between;
        EXPECT_EQ(musicVolume(), 255) << between;
        // The mixer's own volume is checked beside the platform's number, because the two are kept
        // separately: the platform could report 255 while the music stays silent.
        EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME) << between;
    }
    stopMusic();
}

TEST_F(HeadlessTest, ALostAudioDeviceIsOpenedAgain) {
    std::string tone = writeWav("tone.wav", 1500), loop = writeWav("loop.wav", 500);
    int sound = loadSound(tone.c_str(), 2);
    ASSERT_NE(sound, 0);
    playMusic(loop.c_str());
    setMusicVolume(100);
    playSound(sound);

    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.iscapture = 0;
    SDL_PushEvent(&e);
    ASSERT_TRUE(pumpMessages());

    // Playing channels do not survive the change of device, but the handle does: the plays below
    // use it without another load.
    EXPECT_FALSE(soundPlaying(sound)); // what was sounding is gone with the device
    EXPECT_TRUE(Mix_PlayingMusic());   // the music starts again
    EXPECT_STREQ(currentMusic(), loop.c_str());
    // Unlike a newly chosen track, the restarted one keeps its volume: 100 * 128 / 255 gives 50.
    EXPECT_EQ(Mix_VolumeMusic(-1), 100 * MIX_MAX_VOLUME / 255);
    playSound(sound);
    playSound(sound);
    EXPECT_TRUE(soundPlaying(sound));
    // Both buffers of the sound are available again on the new device, and nothing from the old
    // one is still counted.
    EXPECT_EQ(Mix_Playing(-1), 2);
}

TEST(AudioTest, WithoutAnAudioDeviceTheGameRunsSilently) {
    TempWorkDir dir;
    std::string path = writeWav("tone.wav", 200);
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may make the pointer from getenv invalid; afterwards before is only
    // tested for null, to tell an unset variable from a set one.
    std::string saved = before ? before : "";
    // SDL knows no driver of this name, so opening the sound fails, yet startLibrary must still
    // succeed.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    unsetenv("SDL_VIDEODRIVER");
    enableHeadless(false);
    ASSERT_TRUE(startLibrary());
    int sound = loadSound(path.c_str(), 2);
    playSound(sound);
    EXPECT_FALSE(soundPlaying(sound));
    playMusic(path.c_str());
    setMusicVolume(100);
    EXPECT_STREQ(currentMusic(), path.c_str());
    // Path and volume are kept by the platform itself, so game code that reads them back, as a
    // fade does, behaves the same without a device.
    EXPECT_EQ(musicVolume(), 100);
    playMusic(path.c_str());
    // Playing the same path again counts as a new track, so the volume returns to full even in
    // silence.
    EXPECT_EQ(musicVolume(), 255);
    stopMusic();
    shutdownLibrary();
    // The environment belongs to the whole test program, so later tests would run without sound if
    // this were left set.
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}
