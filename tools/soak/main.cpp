// korin-soakgen: what a long run of the headless game needs to pass through every state.
//   korin-soakgen stages DIR            one small stage file for every stage of the catalogue
//   korin-soakgen save FILE             a save with every set open and frame skip 2
//   korin-soakgen script SEED FRAMES    a random-input script of FRAMES frames (stdout)
// The stages are quick on purpose: most drop the cat through its items onto the jewel, so runs end,
// records and replays are written, sets are cleared and the ending comes; some keep the cat busy
// with every kind of cell until the time runs out. The script is made of episodes that each start
// with a reset: a set run, a time attack (or its replay), the options with key capture, the ending,
// the sound test; on the keyboard with the joypad, or on the simulated Wii Remote; with pause and
// abandon, devices unplugged and plugged back, and resets in the middle of anything.
#include "app/save.h"
#include "stage/catalogue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// ---- stages ----

// Drop shafts: the cat falls from the start through item cells onto the jewel, whatever is held.
const char* const dropShaft[] = {
    "BBBBBBBBBBBBBBBBBBBB", "BBBBBBBBBsBBBBBBBBBB", "BBBBBBBBBrBBBBBBBBBB", "BBBBBBBBBpBBBBBBBBBB",
    "BBBBBBBBBuBBBBBBBBBB", "BBBBBBBBByBBBBBBBBBB", "BBBBBBBBBGBBBBBBBBBB", "BBBBBBBBBBBBBBBBBBBB",
};
// A room with every cell kind; the jewel is far and high, so most attempts run out of time.
const char* const busyRoom[] = {
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "B                           GB", "B                    BBBBBBBBB",
    "B     KKK      m            JB", "B                  rpuy      B", "B   BBB    JJJ        BBB    B",
    "B                            B", "B        y     u        p    B", "B  BBBBB    BBBBB    BBBBB   B",
    "B                            B", "B   K   K   K          r     B", "B                            B",
    "B s          mm              B", "BBBBBBnnBBBBBBBBBBnnBBBBJJBBBB", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB",
};
// Wider than the screen with a gap to fall through: the camera moves and the cat falls out.
const char* const longRun[] = {
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "B                                          B",
    "B                                          B", "B s                  K                   G B",
    "BBBBBBBBBBBBB   BBBBBBBBBBBBBBB   BBBBBBBBBB",
};

template <size_t N> std::string joined(const char* const (&lines)[N]) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int writeStages(const char* dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int stage = 0; stage < StageCount; ++stage) {
        std::string name = stageFileName(stage);
        name = name.substr(name.find('\\') + 1);
        // Three of four stages end quickly; the last stage of a set too, so that runs finish.
        int kind = stage % 8 == 5 ? 1 : stage % 8 == 7 ? 2 : 0;
        std::string text = kind == 0 ? joined(dropShaft) : kind == 1 ? joined(busyRoom) : joined(longRun);
        std::ofstream f(std::filesystem::path(dir) / name, std::ios::binary);
        f << text;
        if (!f) {
            std::fprintf(stderr, "korin-soakgen: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}

// ---- save ----

int writeSave(const char* path) {
    SaveData save = defaultSave();
    save.frameSkip = 2;
    save.windowed = 1;
    // Every set open, so that the options show the ending, the sound test and the bonus run.
    for (int set = 1; set <= 9; ++set)
        save.setCleared[set] = 1;
    save.perfectClear = 1;
    for (int stage = 8; stage < 190; ++stage)
        save.stageCleared[stage] = stage % 3 != 1;
    save.endingSeen = 0;
    std::vector<uint8_t> bytes(sizeof save);
    for (int i = 0; i < 500; ++i) {
        uint32_t v = uint32_t(saveWord(save, i));
        for (int b = 0; b < 4; ++b)
            bytes[size_t(i) * 4 + size_t(b)] = uint8_t(v >> (8 * b));
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return f ? 0 : 1;
}

// ---- script ----

struct Random {
    uint64_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return uint32_t(s >> 16);
    }
    int below(int n) { return n <= 0 ? 0 : int(next() % uint32_t(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
};

struct Script {
    Random rng;
    long frame = 0;
    long end;
    bool remote = false; // the simulated remote is the controller (after the next reset)
    bool padIn = true;   // joypad 1 is plugged in
    std::string out;

    void line(long at, const std::string& command) { out += std::to_string(at) + " " + command + "\n"; }
    void now(const std::string& command) { line(frame, command); }
    void wait(long frames) { frame += frames; }
    // One press: held for `hold` frames, then a gap so that the next press is a fresh one.
    void tap(const std::string& device, const std::string& button, int hold = 2) {
        now((device.empty() ? "tap " : device + " tap ") + button + " " + std::to_string(hold));
        wait(hold + 3);
    }

    // The menu through fixed inputs: the joypad's D-pad and Enter on the keyboard (neither can be
    // reassigned), or the remote's buttons held sideways.
    void menuDown() { remote ? tap("remote", "LEFT") : tap("pad", "DOWN"); }
    void menuRight() { remote ? tap("remote", "DOWN") : tap("pad", "RIGHT"); }
    void menuLeft() { remote ? tap("remote", "UP") : tap("pad", "LEFT"); }
    void menuUp() { remote ? tap("remote", "RIGHT") : tap("pad", "UP"); }
    void decide() { remote ? tap("remote", "TWO") : tap("", "RETURN"); }
    bool chance(int p) { return rng.chance(p); }

    // Back to a fresh title screen: F12 (or HOME on the remote), then the title's fade-in.
    void reset() {
        if (remote && chance(50))
            tap("remote", "HOME");
        else
            tap("", "F12");
        wait(95);
    }
    // From a fresh title: row 0 game start, 1 time attack, 2 options.
    void enterTitleRow(int row) {
        for (int i = 0; i < row; ++i)
            menuDown();
        decide();
        wait(30);
    }

    // Play as a restless player would: directions and buttons held for a while, now and then a
    // pause (resumed), a gesture with the remote, the joypad pulled out and back in.
    void play(long frames, bool actions) {
        long stop = frame + frames;
        while (frame < stop) {
            int what = rng.below(100);
            if (what < 70) {
                // Inputs that no capture can move: the D-pad, Enter and right Shift; the remote's buttons.
                // The action (cancel in menus) only with `actions`, for a run that cannot have ended.
                static const char* const pad[] = {"LEFT", "RIGHT", "UP", "DOWN", "RIGHT", "RIGHT"};
                static const char* const buttons[] = {"LEFT", "RIGHT", "UP",  "DOWN",
                                                      "DOWN", "TWO",   "ONE", "B"};
                int n = 1 + rng.below(3);
                int hold = rng.between(2, 40);
                for (int i = 0; i < n; ++i) {
                    if (remote) {
                        int k = rng.below(actions ? 8 : 6);
                        now(std::string("remote tap ") + buttons[k] + " " + std::to_string(hold));
                    } else {
                        int k = rng.below(actions ? 8 : 7);
                        if (k < 6 && padIn)
                            now(std::string("pad tap ") + pad[k] + " " + std::to_string(hold));
                        else
                            now(std::string("tap ") + (k == 7 ? "RSHIFT " : "RETURN ") +
                                std::to_string(hold));
                    }
                }
                wait(rng.between(1, hold + 5));
            } else if (what < 76 && actions) {
                // Pause and resume.
                remote ? tap("remote", "PLUS") : (padIn && chance(50) ? tap("pad", "START") : tap("", "ESC"));
                wait(rng.between(5, 60));
                remote ? tap("remote", "PLUS") : tap("", "ESC");
            } else if (what < 88 && remote && actions) {
                gesture();
            } else if (what < 91 && !remote) {
                // The joypad unplugged mid-play and plugged back.
                now("pad disconnect");
                padIn = false;
                wait(rng.between(10, 200));
                now("pad connect");
                padIn = true;
                wait(5);
            } else {
                wait(rng.between(5, 80));
            }
        }
    }

    // Charge gestures (action with B, then a jerk) and ring gestures (action, then a tilt held still).
    void gesture() {
        bool charge = chance(50);
        int hold = rng.between(30, 90);
        now("remote tap ONE " + std::to_string(hold));
        if (charge) now("remote tap B " + std::to_string(hold));
        wait(rng.between(8, 20));
        static const char* const jerks[] = {"0 0 -1.6", "0 1.6 0", "0 -1.6 0"};
        static const char* const tilts[] = {"0 -0.64 0.76", "0 0.64 0.76", "0.64 0 0.76", "0 0 -1"};
        now(std::string("remote accel ") + (charge ? jerks[rng.below(3)] : tilts[rng.below(4)]));
        wait(rng.between(4, 12));
        now("remote accel 0 0 1");
        wait(hold);
    }

    // Results: decide now and then; it ends a set run's result screen and starts a time attack's
    // next stage. (Cancel, which ends a time attack's, is left to the reset that ends the episode.)
    void passResults(int presses) {
        for (int i = 0; i < presses; ++i) {
            wait(rng.between(20, 200));
            decide();
        }
    }

    // A set run: the lowest open set, then some steps right (set 9 only with the remote, which
    // alone may play it). The first stretch cannot outlast the run, so it may use the action; what
    // follows may reach the results and the menu again, so it does not.
    void setRun() {
        enterTitleRow(0);
        for (int i = 0; i < 10; ++i)
            menuLeft();
        for (int i = rng.below(remote ? 9 : 8); i > 0; --i)
            menuRight();
        decide();
        play(rng.between(200, 600), true);
        if (chance(15)) {
            abandon();
            return;
        }
        play(rng.between(300, 8000), false);
        passResults(rng.between(1, 6));
    }

    void timeAttack() {
        enterTitleRow(1);
        for (int i = rng.below(8); i > 0; --i)
            chance(60) ? menuRight() : menuLeft();
        for (int i = rng.below(12); i > 0; --i)
            chance(70) ? menuDown() : menuUp();
        if (chance(35)) remote ? tap("remote", "MINUS") : tap("", "F3"); // replay mode
        decide();
        // The entry may have been refused (locked, the other controller's, no replay): then this
        // plays on the list, which without the cancel button cannot leave it.
        play(rng.between(200, 4000), false);
        passResults(rng.between(1, 5));
    }

    // Pause, then decide + cancel + pause together: the run is abandoned.
    void abandon() {
        if (remote) {
            tap("remote", "PLUS");
            wait(10);
            now("remote tap PLUS 6");
            now("remote tap TWO 6");
            now("remote tap ONE 6");
        } else {
            tap("", "ESC");
            wait(10);
            now("tap ESC 6");
            now("tap RETURN 6");
            now("tap RSHIFT 6");
        }
        wait(12);
    }

    // The options: a page, a row below the back row, decide. Key or button capture takes a few
    // presses and ends with F1; the ending, the sound test and the bonus run play a while.
    void options() {
        enterTitleRow(2);
        int page = rng.below(3);
        for (int i = 0; i < page; ++i)
            menuRight();
        int row = rng.between(1, page == 2 ? 6 : 4);
        for (int i = 0; i < row; ++i)
            menuDown();
        decide();
        wait(10);
        if (!remote && page < 2) {
            // A capture: the keys or pad buttons pressed now are assigned, swapped with their old owners.
            static const char* const keys[] = {"LEFT", "RIGHT", "UP", "DOWN", "Z", "X", "ESC"};
            static const char* const buttons[] = {"A", "B", "START", "C", "X"};
            for (int i = rng.between(1, 5); i > 0; --i) {
                page == 1 ? tap("", keys[rng.below(7)], 3) : tap("pad", buttons[rng.below(5)], 3);
                wait(rng.between(2, 20));
            }
            tap("", "F1");
            return;
        }
        if (page == 2 && row == 4) { // the ending
            long length = rng.between(300, 6000);
            for (long t = 0; t < length; t += 400) {
                wait(400);
                if (chance(25)) decide();
            }
            return;
        }
        if (page == 2 && row == 5) { // the sound test
            for (int i = rng.between(3, 12); i > 0; --i) {
                chance(60) ? menuDown() : decide();
                wait(rng.between(10, 120));
            }
            return;
        }
        if (page == 2 && row == 6) play(rng.between(200, 3000), false); // the bonus run, if it is open
        wait(rng.between(10, 60));
    }

    void switchController() {
        if (remote) {
            now("remote disconnect");
            remote = false;
        } else {
            now("remote connect");
            remote = true;
        }
        wait(2);
        reset();
    }

    void episode() {
        int what = rng.below(100);
        if (what < 32)
            setRun();
        else if (what < 58)
            timeAttack();
        else if (what < 78)
            options();
        else if (what < 86)
            switchController();
        else if (what < 92 && remote) {
            // The remote vanishes mid-run, then comes back; a reset finds it again.
            enterTitleRow(0);
            decide();
            play(rng.between(100, 600), true);
            now("remote disconnect");
            wait(rng.between(20, 200));
            now("remote connect");
            wait(5);
        } else {
            // A reset in the middle of a run.
            enterTitleRow(0);
            decide();
            play(rng.between(50, 500), true);
        }
        reset();
    }
};

int writeScript(uint64_t seed, long frames, long dumpEvery) {
    Script s;
    s.rng.s = seed * 0x9E3779B97F4A7C15ull + 1;
    s.end = frames;
    s.now("pad connect");
    s.wait(100);
    while (s.frame < frames)
        s.episode();
    // The states as they go by, for the soak's report.
    std::string dumps;
    for (long f = 0; f < frames; f += dumpEvery)
        dumps += std::to_string(f) + " dump\n";
    std::fputs(s.out.c_str(), stdout);
    std::fputs(dumps.c_str(), stdout);
    std::printf("%ld end\n", frames - 1);
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: korin-soakgen stages DIR | save FILE | script SEED FRAMES [DUMP_EVERY]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "stages") == 0) return writeStages(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "save") == 0) return writeSave(argv[2]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "script") == 0) {
        long frames = std::strtol(argv[3], nullptr, 10);
        long every = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 50;
        if (frames < 1 || every < 1) return usage();
        return writeScript(std::strtoull(argv[2], nullptr, 10), frames, every);
    }
    return usage();
}
