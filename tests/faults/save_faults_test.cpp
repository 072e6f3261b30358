// The save file under faults of the disk and of the process: a full disk, a read-only folder, a
// file size limit, a crash between the temporary file and the rename, and kills at any moment. The
// old save must stay whole and readable, the game must go on, and a save is never a mix of two.
#include "app/save.h"
#include "fault_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// The crash point: with it set, the process dies where the platform renames the finished temporary
// file over the save. The game's own code calls the C library's rename; this program's definition
// stands in front of it.
static std::atomic<bool> crashAtRename{false};

extern "C" int rename(const char* from, const char* to) {
    if (crashAtRename) _exit(ChildCrashed);
    using RenameFn = int (*)(const char*, const char*);
    static RenameFn real = reinterpret_cast<RenameFn>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace {

SaveData recordWith(int value) {
    SaveData s = defaultSave();
    for (int i = 0; i < 200; ++i)
        s.stageRecord[i] = value + i;
    s.setBestPoints[3] = value;
    s.frameSkip = value % 3;
    return s;
}

std::vector<uint8_t> bytesOf(const SaveData& save) {
    storeSave(save);
    std::vector<uint8_t> b = readBytes(SaveFileName);
    return b;
}

bool sameRecord(const SaveData& a, const SaveData& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A working folder with an old save in it.
struct SaveFaults : ::testing::Test {
    TempWorkDir dir;
    SaveData old = recordWith(1000);
    SaveData next = recordWith(5000);
    std::vector<uint8_t> oldBytes;

    void SetUp() override {
        oldBytes = bytesOf(old);
        ASSERT_EQ(oldBytes.size(), 2000u);
    }
    // The save reads back as the old record, and no temporary file is left over.
    void expectOldSaveIntact() {
        EXPECT_EQ(readBytes(SaveFileName), oldBytes);
        SaveData loaded;
        loadSave(loaded);
        EXPECT_TRUE(sameRecord(loaded, old));
    }
};

} // namespace

TEST_F(SaveFaults, FullDiskKeepsTheOldSaveAndTheNextStoreWorksOnceThereIsRoom) {
    int code = inChild([&] {
        // The old save moves onto a small tmpfs, which is then filled to the last byte.
        if (!privateMounts() || !mountTmpfs(dir.path, 64 * 1024)) return ChildSkipped;
        writeBytes(SaveFileName, oldBytes);
        if (!fillUp(dir.path)) return 1;
        storeSave(next); // fails: no room for the temporary file's bytes
        if (readBytes(SaveFileName) != oldBytes) return 2;
        SaveData loaded;
        loadSave(loaded);
        if (!sameRecord(loaded, old)) return 3;
        if (!filesStartingWith(dir.path, "." + std::string(SaveFileName)).empty()) return 4;
        // Room again: the game's next store goes through.
        fs::remove(dir.path + "/filler");
        storeSave(next);
        loadSave(loaded);
        return sameRecord(loaded, next) ? ChildOk : 5;
    });
    if (code == ChildSkipped) GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here";
    EXPECT_EQ(code, ChildOk) << "1 fill, 2 old bytes changed, 3 old record unreadable, 4 temporary left, "
                                "5 no store after room was made";
}

TEST_F(SaveFaults, ReadOnlyFolderStopsEvenRootAndKeepsTheOldSave) {
    int code = inChild([&] {
        if (!privateMounts() || !remountReadOnly(dir.path)) return ChildSkipped;
        storeSave(next);
        if (readBytes(SaveFileName) != oldBytes) return 1;
        SaveData loaded;
        loadSave(loaded);
        return sameRecord(loaded, old) ? ChildOk : 2;
    });
    if (code == ChildSkipped) GTEST_SKIP() << "cannot remount a folder read-only here";
    EXPECT_EQ(code, ChildOk);
}

TEST_F(SaveFaults, WriteCutShortByTheFileSizeLimitLeavesNoTraceAndTheOldSave) {
    // A limit below 2000 bytes: the write fails part-way, as on a disk that fills up meanwhile.
    int code = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return ChildSkipped;
        storeSave(next);
        return 0;
    });
    ASSERT_EQ(code, ChildOk);
    expectOldSaveIntact();
    EXPECT_TRUE(filesStartingWith(dir.path, "." + std::string(SaveFileName)).empty())
        << "the cut temporary file is removed";
}

TEST_F(SaveFaults, CrashBeforeTheRenameLeavesTheOldSaveWhole) {
    int code = inChild([&] {
        crashAtRename = true;
        storeSave(next);
        return 1; // not reached: the crash point ends the child
    });
    ASSERT_EQ(code, ChildCrashed);
    expectOldSaveIntact();
    // The finished temporary file is what the crash left; the next store replaces the save anyway.
    storeSave(next);
    SaveData loaded;
    loadSave(loaded);
    EXPECT_TRUE(sameRecord(loaded, next));
}

TEST_F(SaveFaults, KilledAtAnyMomentTheSaveIsAlwaysOneWholeRecord) {
    std::vector<uint8_t> nextBytes = bytesOf(next);
    // Kills are spread over a few stores' time as measured here, so that they land before, during
    // and after renames however fast or loaded the disk is.
    auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        storeSave(i % 2 ? old : next);
    const auto storeTime = (std::chrono::steady_clock::now() - started) / 10;
    const long spreadUs = std::max<long>(
        4000, long(std::chrono::duration_cast<std::chrono::microseconds>(storeTime).count()) * 6);
    std::mt19937 rng(12345);
    int sawOld = 0, sawNext = 0;
    // At least 60 rounds; more while one of the outcomes has not happened yet.
    for (int round = 0; round < 60 || ((sawOld == 0 || sawNext == 0) && round < 400); ++round) {
        writeBytes(SaveFileName, oldBytes);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0;; ++i)
                storeSave(i % 2 ? old : next);
        }
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(long(rng() % uint32_t(spreadUs))));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        std::vector<uint8_t> now = readBytes(SaveFileName);
        ASSERT_TRUE(now == oldBytes || now == nextBytes)
            << "round " << round << ": " << now.size() << " bytes";
        (now == oldBytes ? sawOld : sawNext) += 1;
    }
    // Both outcomes happen, so the kills really landed in the middle of the stores.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNext, 0);
}
