// The real game full screen on an X display without a window manager. Nobody there honours a
// full-screen request, so the window itself has to cover the display; the picture must then sit
// whole in it with black bars, also after F11 has switched to a window and back.
// Xvfb, xdotool and xwininfo come from scripts/install-deps.sh.
#include "release_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The display's frame buffer as Xvfb keeps it in its -fbdir file (an XWD image).
struct Screen {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

uint32_t bigEndian32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

bool readScreen(const std::string& path, Screen& s) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return false;
    uint32_t headerSize = bigEndian32(b, 0), width = bigEndian32(b, 16), height = bigEndian32(b, 20);
    uint32_t lsbFirst = bigEndian32(b, 28) == 0, bitsPerPixel = bigEndian32(b, 44);
    uint32_t bytesPerLine = bigEndian32(b, 48), colours = bigEndian32(b, 76);
    size_t start = size_t(headerSize) + size_t(colours) * 12;
    if (bitsPerPixel != 32 || b.size() < start + size_t(bytesPerLine) * height) return false;
    s.width = int(width);
    s.height = int(height);
    s.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const char* p = b.data() + start + size_t(y) * bytesPerLine + x * 4;
            uint32_t v = lsbFirst ? uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 |
                                        uint32_t(uint8_t(p[2])) << 16 | uint32_t(uint8_t(p[3])) << 24
                                  : bigEndian32(b, size_t(p - b.data()));
            s.pixels[size_t(y) * width + x] = v & 0xffffff;
        }
    return true;
}

// Pixels of row y that are not black.
int litInRow(const Screen& s, int y) {
    int lit = 0;
    for (int x = 0; x < s.width; ++x)
        if (s.pixels[size_t(y) * s.width + x] != 0) ++lit;
    return lit;
}

// Waits (a minute at most: a sanitizer build on a busy machine starts slowly) until the 1280 x 1024
// display shows the picture doubled between black bars 32 rows high:
// its first and last rows lit, the bars black.
bool pictureLetterboxed(const std::string& fbFile, std::string& why) {
    for (int tries = 0; tries < 600; ++tries) {
        Screen s;
        if (readScreen(fbFile, s) && s.width == 1280 && s.height == 1024) {
            int top = litInRow(s, 32), bottom = litInRow(s, 991);
            int barAbove = litInRow(s, 31), barBelow = litInRow(s, 992);
            why = "lit pixels: row 31 " + std::to_string(barAbove) + ", row 32 " + std::to_string(top) +
                  ", row 991 " + std::to_string(bottom) + ", row 992 " + std::to_string(barBelow);
            if (top > 1000 && bottom > 1000 && barAbove == 0 && barBelow == 0) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string sh(const std::string& command) {
    CommandResult r = runCommand(command);
    return r.out;
}

} // namespace

TEST(BareXDisplay, FullScreenShowsTheWholePictureLetterboxedAndF11KeepsItSo) {
    if (runCommand("command -v Xvfb && command -v xdotool && command -v xwininfo").status != 0)
        GTEST_SKIP() << "no Xvfb, xdotool or xwininfo (scripts/install-deps.sh installs them)";
    TempWorkDir work;
    fs::create_directories("fb");
    fs::create_directories("game");
    fs::copy_file(buildDir() + "/tpabj.dat", "game/tpabj.dat");
    // No save file: the game starts full screen. Only the processes started here are stopped.
    writeTextFile("start.sh", R"(
Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir fb -nolisten tcp 3>display.txt >xvfb.log 2>&1 &
echo $! >xvfb.pid
for i in $(seq 600); do [ -s display.txt ] && break; sleep 0.1; done
# The server answers a little after it names its display on a busy machine.
for i in $(seq 600); do DISPLAY=:$(cat display.txt) xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
cd game
DISPLAY=:$(cat ../display.txt) SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "$GAME" >../game.log 2>&1 &
echo $! >../game.pid
)");
    writeTextFile("stop.sh", R"(
kill $(cat game.pid) 2>/dev/null
for i in $(seq 50); do kill -0 $(cat game.pid) 2>/dev/null || break; sleep 0.1; done
kill -KILL $(cat game.pid) 2>/dev/null
kill $(cat xvfb.pid)
wait
)");
    // The window's size and place as the X server has it, once the game's window exists.
    const std::string geometry = R"(DISPLAY=:$(cat display.txt) sh -c 'for i in $(seq 600); do
  g=$(xwininfo -root -tree | grep "(\"korin\"" | grep -o "[0-9]*x[0-9]*+[0-9-]*+[0-9-]*" | head -n 1)
  [ -n "$g" ] && { echo "$g"; exit; }; sleep 0.1; done; echo none')";
    // F11, then the window's new size and place. The key is held for a while and pressed again
    // only while the window has not changed: a busy machine (a sanitizer build among many tests)
    // can take longer than a short press to draw a frame, and a second switch must never be
    // taken for a missed first one.
    const std::string f11 = R"(DISPLAY=:$(cat display.txt) sh -c 'for press in $(seq 10); do
  xdotool mousemove 640 512 sleep 0.3 keydown F11 sleep 0.5 keyup F11
  for i in $(seq 100); do
    g=$(xwininfo -root -tree | grep "(\"korin\"" | grep -o "[0-9]*x[0-9]*+[0-9-]*+[0-9-]*" | head -n 1)
    [ -n "$g" ] && [ "$g" != "$WAS" ] && { echo "$g"; exit; }; sleep 0.1; done
done; echo none')";

    ASSERT_EQ(runCommand("GAME=" + shellQuoted(buildDir() + "/korin") + " sh start.sh").status, 0);
    std::string why;
    std::string full = sh(geometry);
    bool whole = pictureLetterboxed("fb/Xvfb_screen0", why);
    std::string windowed = sh("WAS=" + shellQuoted(full.substr(0, full.find('\n'))) + " " + f11);
    std::string fullAgain = sh("WAS=" + shellQuoted(windowed.substr(0, windowed.find('\n'))) + " " + f11);
    std::string whyAgain;
    bool wholeAgain = pictureLetterboxed("fb/Xvfb_screen0", whyAgain);
    sh("sh stop.sh");
    std::string log = "game.log:\n" + readFile("game.log");

    EXPECT_EQ(full, "1280x1024+0+0\n") << log;
    EXPECT_TRUE(whole) << why << "\n" << log;
    EXPECT_EQ(windowed, "1280x960+0+32\n") << log; // twice the size, centred
    EXPECT_EQ(fullAgain, "1280x1024+0+0\n") << log;
    EXPECT_TRUE(wholeAgain) << whyAgain << "\n" << log;
    std::string save = readFile("game/KorinSave.dat");
    ASSERT_EQ(save.size(), 2000u) << "F11 stores the save";
    EXPECT_EQ(save.substr(29 * 4, 4), std::string(4, '\0')); // full screen again
}
