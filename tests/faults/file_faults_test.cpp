// The game's own files under hostile surroundings: saves that are links or sit in a folder the game
// cannot write to, FIFOs and devices where files should be, a disk that fills up while a replay is
// written, and asset files whose sizes or headers ask for far more memory than any real one.
#include "app/save.h"
#include "fault_support.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "session/play_session.h"
#include "session/replay_log.h"
#include "stage/catalogue.h"
#include "stage/stage_map.h"
#include "test_support.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Opens of replay files, counted where the platform opens files for reading; every other open
// passes straight through.
static int replayOpens = 0;

static int countedOpen(const char* path, int flags, mode_t mode, const char* name) {
    if (path && std::strncmp(path, "replay/", 7) == 0) ++replayOpens;
    using OpenFn = int (*)(const char*, int, ...);
    OpenFn real = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, name));
    return real(path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return countedOpen(path, flags, mode, "open");
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    return countedOpen(path, flags, mode, "open64");
}

namespace {

constexpr int ChildHung = 128 + SIGALRM;

// Runs fn in a child that is ended after a minute: a read that waits shows as ChildHung. The minute
// is far beyond any real read, even of the biggest hostile file under the sanitizers on a loaded
// machine, so only a read that waits forever reaches it.
int inChildWithin(const std::function<int()>& fn) {
    return inChild([&] {
        alarm(60);
        try {
            return fn();
        } catch (...) { // out of memory: the child must end here, not go on with the tests
            return ChildCrashed;
        }
    });
}

SaveData recordWith(int value) {
    SaveData s = defaultSave();
    for (int i = 0; i < 200; ++i)
        s.stageRecord[i] = value + i;
    s.frameSkip = 2;
    return s;
}

std::vector<uint8_t> bytesOf(const SaveData& save) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&save);
    return std::vector<uint8_t>(p, p + sizeof save); // little-endian host: the file's bytes
}

bool loadsDefaults() {
    SaveData s, d = defaultSave();
    loadSave(s);
    return std::memcmp(&s, &d, sizeof s) == 0;
}

bool startsTheLibrary() {
    enableHeadless(false);
    const bool started = startLibrary();
    shutdownLibrary();
    return started;
}

// Room for what the test itself does, far below what reading a whole hostile file would take.
void limitMemoryToCurrentPlus(size_t bytes) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return; // the sanitizer reserves terabytes of address space up front
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
    return;
#endif
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const size_t limit = size_t(pages) * size_t(sysconf(_SC_PAGESIZE)) + bytes;
    rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

bool isLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// ---- the save: links and folders the game cannot write to ----

TEST(SaveFiles, ASaveThatIsALinkIsWrittenThroughToItsTarget) {
    struct Case {
        const char* note;
        std::vector<std::pair<std::string, std::string>> links; // link name, what it points to
        std::string target;                                     // where the bytes must land
        bool targetExists;
    } cases[] = {
        {"relative link", {{"KorinSave.dat", "saves/real.dat"}}, "saves/real.dat", true},
        {"absolute link", {{"KorinSave.dat", "@/saves/real.dat"}}, "saves/real.dat", true},
        {"link to a link",
         {{"KorinSave.dat", "step.dat"}, {"step.dat", "saves/real.dat"}},
         "saves/real.dat",
         true},
        {"link to a save not made yet", {{"KorinSave.dat", "saves/new.dat"}}, "saves/new.dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        TempWorkDir dir;
        fs::create_directory("saves");
        if (c.targetExists) writeBytes(c.target, bytesOf(recordWith(1000)));
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to[0] == '@' ? dir.path + to.substr(1) : to, name);
        const SaveData next = recordWith(5000);
        storeSave(next);
        EXPECT_TRUE(isLink("KorinSave.dat")) << "the link stays a link";
        EXPECT_EQ(readBytes(c.target), bytesOf(next));
        SaveData loaded;
        loadSave(loaded);
        EXPECT_EQ(std::memcmp(&loaded, &next, sizeof next), 0);
        EXPECT_TRUE(filesStartingWith(dir.path, ".").empty()) << "no temporary file left";
        EXPECT_TRUE(filesStartingWith(dir.path + "/saves", ".").empty()) << "no temporary file left";
    }
}

TEST(SaveFiles, AWritableSaveInAFolderTheGameCannotWriteToIsWrittenInPlace) {
    struct Case {
        const char* note;
        mode_t saveMode;
        bool stored;
    } cases[] = {
        {"writable save", 0666, true},
        {"read-only save", 0444, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        TempWorkDir dir;
        const SaveData next = recordWith(5000);
        std::vector<uint8_t> old = bytesOf(recordWith(1000));
        old.resize(3000, 0x77); // longer than a save: written in place, it is cut to 2000 bytes
        writeBytes(SaveFileName, old);
        chmod(SaveFileName, c.saveMode);
        chmod(dir.path.c_str(), 0555);
        int code = inChild([&] {
            // Root may write anywhere; a plain user meets the folder's rights as players do.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return ChildSkipped;
            storeSave(next);
            return ChildOk;
        });
        chmod(dir.path.c_str(), 0700);
        if (code == ChildSkipped) GTEST_SKIP() << "cannot drop root rights here";
        ASSERT_EQ(code, ChildOk);
        EXPECT_EQ(readBytes(SaveFileName), c.stored ? bytesOf(next) : old);
        chmod(SaveFileName, 0644);
    }
}

// ---- FIFOs, devices and folders where the game's files should be ----

TEST(ReadFiles, AFifoDeviceOrFolderInPlaceOfAFileIsRefusedAtOnce) {
    enum Kind { Fifo, ZeroDevice, Folder };
    struct Case {
        const char* note;
        const char* path;
        Kind kind;
        std::function<bool()> readsAsMissing; // runs in the child; true when the file counts as missing
    } cases[] = {
        {"save FIFO", "KorinSave.dat", Fifo, loadsDefaults},
        {"save linked to /dev/zero (read as 2000 zero bytes: no keys at all)", "KorinSave.dat", ZeroDevice,
         loadsDefaults},
        {"replay FIFO", "replay/replay12.dat", Fifo, [] { return !replayExists(12) && !readReplay(12); }},
        {"replay folder", "replay/replay12.dat", Folder, [] { return !replayExists(12) && !readReplay(12); }},
        {"stage FIFO in the tpabj folder", "tpabj/stage0.stg", Fifo,
         [] {
             std::vector<uint8_t> bytes;
             return !readAsset("tpabj\\stage0.stg", bytes) && bytes.empty();
         }},
        {"tpabj.dat FIFO", "tpabj.dat", Fifo,
         [] {
             std::vector<uint8_t> bytes;
             return !readAsset("tpabj\\stage0.stg", bytes);
         }},
        {"gamecontrollerdb.txt FIFO", "gamecontrollerdb.txt", Fifo, startsTheLibrary},
        {"gamecontrollerdb.txt folder", "gamecontrollerdb.txt", Folder, startsTheLibrary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        TempWorkDir dir;
        fs::create_directories(fs::path(c.path).parent_path().empty() ? "." : fs::path(c.path).parent_path());
        // The stage's real file beside the FIFO would not help: the folder is read only without tpabj.dat.
        if (c.kind == Fifo) {
            ASSERT_EQ(mkfifo(c.path, 0644), 0);
        }
        if (c.kind == ZeroDevice) fs::create_symlink("/dev/zero", c.path);
        if (c.kind == Folder) fs::create_directory(c.path);
        const int code = inChildWithin([&] { return c.readsAsMissing() ? ChildOk : 1; });
        EXPECT_NE(code, ChildHung) << "the read waited";
        EXPECT_EQ(code, ChildOk);
    }
}

// ---- a full disk while a record's replay is written ----

TEST(ReplayFiles, AReplayThatCannotBeReplacedOnAFullDiskTakesTheOlderRunWithIt) {
    TempWorkDir dir;
    int code = inChild([&] {
        if (!privateMounts() || !mountTmpfs(dir.path, 512 * 1024)) return ChildSkipped;
        fs::create_directory("replay");
        writeBytes("replay/replay12.dat", std::vector<uint8_t>(ReplayFileSize, 0x5a)); // an older run
        if (!fillUp(dir.path)) return 1;
        StageMap map{};
        map.stageNumber = 12;
        PlaySession session{};
        session.mode = TimeAttack;
        session.map = &map;
        session.replay = createReplayLog(12, KeyboardPad);
        recordFrame(*session.replay, LogicalButtons{}, MotionCommands{});
        writeReplay(*session.replay, map.stageNumber);
        releaseReplayLog(session.replay);
        if (replayExists(12) || fs::exists("replay/replay12.dat")) return 2;
        if (!filesStartingWith(dir.path + "/replay", ".").empty()) return 3;
        return ChildOk;
    });
    if (code == ChildSkipped) GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here";
    EXPECT_EQ(code, ChildOk) << "1 fill, 2 the older run is still offered, 3 temporary file left";
}

// ---- the replay list ----

TEST(ReplayFiles, TheReplayListLooksEachFileUpOncePerChangeOfTheList) {
    TempWorkDir dir;
    fs::create_directory("replay");
    writeBytes("replay/replay" + std::to_string(firstStageOfSet(4) + 2) + ".dat", {1});
    enableHeadless(false);
    ASSERT_TRUE(startLibrary());
    SaveData save = defaultSave();
    TitleMenu* menu = createMenu(KeyboardPad, save);
    setPage(*menu, MenuPage::TimeAttackList);
    menu->group = 4;
    menu->entryCount = entryCountOf(4);
    toggleReplayMode(*menu, true);
    ASSERT_EQ(menu->replayMode, 1);
    replayOpens = 0;
    for (int frame = 0; frame < 30; ++frame) {
        clearScreen();
        drawMenu(*menu);
        flipScreen();
    }
    EXPECT_EQ(replayOpens, entryCountOf(4)) << "one look-up per stage of the set, not per drawn frame";
    EXPECT_TRUE(replayListed(*menu, firstStageOfSet(4) + 2));
    EXPECT_FALSE(replayListed(*menu, firstStageOfSet(4) + 3));
    // Another set is another list.
    replayOpens = 0;
    menu->group = 5;
    menu->entryCount = entryCountOf(5);
    for (int frame = 0; frame < 30; ++frame) {
        clearScreen();
        drawMenu(*menu);
        flipScreen();
    }
    EXPECT_EQ(replayOpens, entryCountOf(5));
    destroyMenu(menu);
    shutdownLibrary();
}

// ---- asset files far beyond any real one, read from the tpabj folder ----

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = ~0u;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    put32(out, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put32(out, crc32(typed.data(), typed.size()));
}

// A complete grey PNG of the size, all black, in stored deflate blocks: a real picture that any
// decoder takes, only of a size no asset of ours has.
std::vector<uint8_t> greyPng(uint32_t width, uint32_t height) {
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (width + 1));
    for (uint32_t y = 0; y < height; ++y)
        raw.insert(raw.end(), size_t(width) + 1, 0);
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        if (n == 0) break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

} // namespace

TEST(AssetFiles, PicturesAreDecodedOnlyWithinSaneSizes) {
    struct Case {
        uint32_t width, height;
        bool taken;
    } cases[] = {
        {960, 576, true},    // our largest picture
        {4096, 1024, true},  // as long as a side may be
        {20000, 1, false},   // a side too long
        {1, 20000, false},   // the other side
        {2049, 2048, false}, // sides within bounds, more pixels than any picture should need
    };
    TempWorkDir dir;
    fs::create_directory("tpabj");
    for (size_t i = 0; i < std::size(cases); ++i)
        writeBytes("tpabj/p" + std::to_string(i) + ".png", greyPng(cases[i].width, cases[i].height));
    enableHeadless(false);
    ASSERT_TRUE(startLibrary());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        int image = loadImage(("tpabj\\p" + std::to_string(i) + ".png").c_str());
        EXPECT_EQ(image != 0, c.taken);
        clearScreen();
        drawImage(0, 0, image, false);
        flipScreen();
        int w = 0, h = 0;
        if (c.taken) {
            ASSERT_TRUE(imageSize(image, &w, &h));
            EXPECT_EQ(w, int(c.width));
            EXPECT_EQ(h, int(c.height));
        }
        releaseImage(image);
    }
    shutdownLibrary();
}

TEST(AssetFiles, StageFilesBeyondAnyRealStageGiveTheEmptyMapAndItsRules) {
    struct Case {
        const char* note;
        std::function<void(const char*)> make;
    } cases[] = {
        {"64 MiB of line feeds: millions of rows of no cells",
         [](const char* path) { writeBytes(path, std::vector<uint8_t>(size_t(64) << 20, '\n')); }},
        {"a 2 GiB sparse file, refused by its size before it is read",
         [](const char* path) {
             writeBytes(path, {'B', 's', 'G', '\n'});
             ASSERT_EQ(truncate(path, off_t(2) << 30), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        TempWorkDir dir;
        fs::create_directory("tpabj");
        std::string path = stageFileName(8);
        std::replace(path.begin(), path.end(), '\\', '/');
        c.make(path.c_str());
        int code = inChildWithin([&] {
            limitMemoryToCurrentPlus(size_t(1) << 30);
            StageMap map{};
            loadStage(map, KeyboardPad, 8, 10000, nullptr, 1);
            bool empty = map.width == 0 && map.height == 0 && map.tiles.empty() && map.cat.x == 0 &&
                         map.cat.y == 0 && map.camera.x == 0 && map.camera.y == 0;
            unloadStage(map);
            return empty ? ChildOk : 1;
        });
        EXPECT_EQ(code, ChildOk);
    }
}

// ---- joypad mappings ----

TEST(MappingFiles, AMappingFileFarBeyondARealOneIsCutOrRefusedAndTheStartStaysQuick) {
    // A real community file has about 2 000 lines; SDL takes minutes for 100 000 distinct mappings.
    struct Case {
        int otherSystems; // lines for another system first, which SDL leaves out here
        int mappings;
        bool read; // false: refused by its size, nothing added
    } cases[] = {{0, 50000, true}, {0, 100000, false}, {20000, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.otherSystems) + " + " + std::to_string(c.mappings));
        TempWorkDir dir;
        std::string text = "# hostile\n";
        char line[200];
        for (int i = 0; i < c.otherSystems; ++i) {
            std::snprintf(line, sizeof line, "030000ff%08x%016x,Pad %d,a:b0,b:b1,platform:Windows,\n",
                          unsigned(i), 0u, i);
            text += line;
        }
        for (int i = 0; i < c.mappings; ++i) {
            std::snprintf(line, sizeof line, "03000000%08x%016x,Pad %d,a:b0,b:b1,x:b2,y:b3,platform:Linux,\n",
                          unsigned(i), 0u, i);
            text += line;
        }
        writeTextFile("gamecontrollerdb.txt", text);
        int code = inChild([&] {
            SDL_Init(0);
            SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
            const int builtIn = SDL_GameControllerNumMappings();
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
            enableHeadless(false);
            if (!startLibrary()) return 1;
            const int added = SDL_GameControllerNumMappings() - builtIn;
            char* first = SDL_GameControllerMappingForGUID(
                SDL_JoystickGetGUIDFromString("03000000000000000000000000000000"));
            const bool firstIn = first != nullptr;
            SDL_free(first);
            shutdownLibrary();
            if (!c.read) return added == 0 ? ChildOk : 2;
            if (!firstIn) return 3;
            return added <= 3000 ? ChildOk : 4;
        });
        EXPECT_EQ(code, ChildOk) << "1 no start, 2 an oversized file was read, 3 the file's first mapping is "
                                    "missing, 4 the mappings were not cut";
    }
}
