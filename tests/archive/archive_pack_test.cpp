// Packing, listing and extracting: reproducible archives, unsafe entry names, and the korin-pack tool.
#include "archive_fixture.h"
#include "platform/archive_pack.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// An archive starts with an 8-byte signature, then the 24-byte nonce in bytes 8 to 31, and the
// encrypted part from byte 32 on. The archive must have at least 32 bytes.
Bytes nonceOf(const Bytes& archive) {
    return Bytes(archive.begin() + 8, archive.begin() + 32);
}

// Null removes TZ altogether, which is not the same as setting it to an empty string. The setting
// holds for the whole process, so a test that changes it has to put it back.
void setTimeZone(const char* tz) {
    if (tz)
        setenv("TZ", tz, 1);
    else
        unsetenv("TZ");
    tzset();
}

// Runs korin-pack with the arguments; returns its exit code, stdout in out.txt, stderr in err.txt.
int runPack(const std::string& args) {
    std::string command = "\"" + buildDir() + "/korin-pack\" " + args + " >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    // A run that did not end by a normal exit gives -1, which cannot be mistaken for the exit
    // codes 0, 1 and 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string textOf(const std::string& path) {
    Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

} // namespace

TEST_F(ArchiveTest, SameFolderPacksToSameBytes) {
    packSample(sampleFiles(), "first.dat");
    Bytes first = readBytes("first.dat");
    EXPECT_EQ(std::string(first.begin(), first.begin() + 8), "KORINPK1");

    // New file times and another time zone change nothing.
    for (const auto& entry : fs::directory_iterator("src"))
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(50));
    const char* oldTz = std::getenv("TZ");
    // Copied now, because the setenv calls that follow may invalidate the text oldTz points to.
    // Later oldTz only tells whether TZ was set at all.
    std::string savedTz = oldTz ? oldTz : "";
    setTimeZone("Asia/Tokyo");
    std::string error;
    ASSERT_TRUE(packArchive("src", "second.dat", defaultArchiveKey(), error)) << error;
    // The two zones lie 16 or 17 hours apart, depending on daylight saving, so a local time stored
    // anywhere in the archive would make the second and third differ.
    setTimeZone("America/Los_Angeles");
    ASSERT_TRUE(packArchive("src", "third.dat", defaultArchiveKey(), error)) << error;
    setTimeZone(oldTz ? savedTz.c_str() : nullptr);
    EXPECT_EQ(readBytes("second.dat"), first);
    EXPECT_EQ(readBytes("third.dat"), first);

    // Packing into the folder itself: the archive from the last run is not packed into the next.
    ASSERT_TRUE(packArchive("src", "src/self.dat", defaultArchiveKey(), error)) << error;
    // Only this second run finds src/self.dat already in the folder. Taken in as an entry, it
    // would make the result differ from the first archive.
    ASSERT_TRUE(packArchive("src", "src/self.dat", defaultArchiveKey(), error)) << error;
    EXPECT_EQ(readBytes("src/self.dat"), first);
    // A temporary file left in the source folder would be a regular file there and end up in the
    // next archive.
    EXPECT_FALSE(fs::exists("src/self.dat.tmp"));
}

TEST_F(ArchiveTest, DifferentContentsGetDifferentNonces) {
    NamedFiles files = sampleFiles();
    packSample(files, "a.dat");
    // The last byte goes from 0x0A to 0x0B while name and length stay the same, so only a nonce
    // that depends on the contents themselves can change.
    files[3].second.back() ^= 1; // one bit of stage0.stg
    writeFolder("src", files);
    std::string error;
    ASSERT_TRUE(packArchive("src", "b.dat", defaultArchiveKey(), error)) << error;
    ASSERT_TRUE(packArchive("src", "c.dat", "Other1key", error)) << error;
    Bytes a = readBytes("a.dat"), b = readBytes("b.dat"), c = readBytes("c.dat");
    EXPECT_NE(nonceOf(a), nonceOf(b));
    // The nonce depends on the contents only; the key changes the encrypted bytes.
    EXPECT_EQ(nonceOf(b), nonceOf(c));
    // The first 32 bytes are left out of the comparison: signature and nonce are equal here, and
    // only what follows depends on the key.
    EXPECT_NE(Bytes(b.begin() + 32, b.end()), Bytes(c.begin() + 32, c.end()));
}

// Subfolders are skipped without an error, not descended into, and the names come back sorted
// although b.txt was written first.
TEST_F(ArchiveTest, PacksRegularFilesOfTheFolderOnly) {
    writeFolder("src", {{"b.txt", bytesOf("b")}, {"a.txt", bytesOf("a")}});
    writeFolder("src/sub", {{"inner.txt", bytesOf("inner")}});
    std::string error;
    ASSERT_TRUE(packArchive("src", "tpabj.dat", defaultArchiveKey(), error)) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(listArchive("tpabj.dat", defaultArchiveKey(), names, error)) << error;
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(ArchiveTest, EmptyFolderPacksToAnEmptyArchive) {
    fs::create_directories("src");
    std::string error;
    ASSERT_TRUE(packArchive("src", "tpabj.dat", defaultArchiveKey(), error)) << error;
    // The stale name shows that listArchive replaces what the vector held, even when there is
    // nothing to list.
    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(listArchive("tpabj.dat", defaultArchiveKey(), names, error)) << error;
    EXPECT_TRUE(names.empty());
    Bytes got;
    EXPECT_FALSE(readAsset("tpabj\\anything", got));
    ASSERT_TRUE(extractArchive("tpabj.dat", defaultArchiveKey(), "out", error)) << error;
    // The target folder is created even though no entry needs it.
    EXPECT_TRUE(fs::is_directory("out"));
}

TEST_F(ArchiveTest, PackErrorsLeaveNothingBehind) {
    std::string error;
    EXPECT_FALSE(packArchive("nowhere", "tpabj.dat", defaultArchiveKey(), error));
    EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists("tpabj.dat"));

    writeFolder("src", {{"a.txt", bytesOf("a")}});
    error.clear();
    EXPECT_FALSE(packArchive("src", "missing/tpabj.dat", defaultArchiveKey(), error));
    EXPECT_NE(error.find("missing/tpabj.dat"), std::string::npos) << error;
    // Packing does not create the folder its archive should go to; a missing one is an error that
    // names the output path.
    EXPECT_FALSE(fs::exists("missing"));

    // A failed pack keeps the archive that was there.
    packSample({{"a.txt", bytesOf("old")}});
    Bytes before = readBytes("tpabj.dat");
    EXPECT_FALSE(packArchive("nowhere", "tpabj.dat", defaultArchiveKey(), error));
    EXPECT_EQ(readBytes("tpabj.dat"), before);
}

TEST_F(ArchiveTest, ExtractWritesEveryEntry) {
    NamedFiles files = sampleFiles();
    packSample(files);
    // Extraction meets an existing folder that already holds a file under an entry's name; that
    // file must end up with exactly the entry's bytes.
    writeBytes("out/deeper/stage0.stg", bytesOf("old contents are replaced"));
    std::string error;
    ASSERT_TRUE(extractArchive("tpabj.dat", defaultArchiveKey(), "out/deeper", error)) << error;
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readBytes("out/deeper/" + name), bytes) << name;
    EXPECT_FALSE(fs::exists("out/deeper/stage0.stg.tmp"));

    // Subfolders inside an archive come out as subfolders.
    ASSERT_TRUE(packArchiveEntries({{"sub/", {}}, {"sub/inner.txt", bytesOf("inner")}}, "nested.dat",
                                   defaultArchiveKey(), error))
        << error;
    // packArchive takes no subfolders, so the nested archive is built from entries directly; the
    // name ending in a slash stands for the folder itself.
    ASSERT_TRUE(extractArchive("nested.dat", defaultArchiveKey(), "nested", error)) << error;
    EXPECT_EQ(readBytes("nested/sub/inner.txt"), bytesOf("inner"));
}

TEST_F(ArchiveTest, ExtractRefusesNamesThatLeaveTheFolder) {
    // The absolute path still points into the test's own working directory, so a file written
    // there would be noticed and removed with it.
    const std::string absolute = fs::absolute("abs_evil.txt").string();
    // The names cover climbing with either kind of slash and an absolute path. The last two would
    // stay inside the folder, but are refused as well for their "." and empty parts.
    const std::string badNames[] = {
        "../evil.txt", "sub/../../evil.txt", "..", absolute, "sub\\..\\..\\evil.txt", "./evil.txt", "a//b",
    };
    for (const std::string& bad : badNames) {
        std::string error;
        // A good entry first: nothing at all is written when any name is refused.
        ASSERT_TRUE(packArchiveEntries({{"good.txt", bytesOf("good")}, {bad, bytesOf("evil")}}, "hostile.dat",
                                       defaultArchiveKey(), error))
            << error;
        // The target lies two levels deep so that a climb lands where the checks below look:
        // "../evil.txt" from out/inner would become out/evil.txt.
        EXPECT_FALSE(extractArchive("hostile.dat", defaultArchiveKey(), "out/inner", error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
        EXPECT_FALSE(fs::exists("out/inner/good.txt")) << bad;
        EXPECT_FALSE(fs::exists("out/evil.txt")) << bad;
        EXPECT_FALSE(fs::exists("evil.txt")) << bad;
        EXPECT_FALSE(fs::exists(absolute)) << bad;
    }
    // Read through the game path, such a name is not found either.
    std::string error;
    ASSERT_TRUE(
        packArchiveEntries({{"../evil.txt", bytesOf("evil")}}, "tpabj.dat", defaultArchiveKey(), error));
    Bytes got;
    EXPECT_FALSE(readAsset("tpabj\\..\\evil.txt", got));
}

TEST_F(ArchiveTest, PackToolRoundTrip) {
    NamedFiles files = sampleFiles();
    writeFolder("src", files);
    ASSERT_EQ(runPack("src out.dat"), 0) << textOf("err.txt");
    // Packing is reproducible, so the tool and a direct call must agree byte for byte. The lambda
    // uses EXPECT because ASSERT returns without a value, which a lambda returning Bytes does not
    // allow.
    EXPECT_EQ(readBytes("out.dat"), [&] {
        std::string error;
        EXPECT_TRUE(packArchive("src", "direct.dat", defaultArchiveKey(), error)) << error;
        return readBytes("direct.dat");
    }());

    ASSERT_EQ(runPack("--list out.dat"), 0) << textOf("err.txt");
    EXPECT_EQ(textOf("out.txt"), "all_bytes.bin\nbig.bin\nempty.txt\nstage0.stg\n");

    ASSERT_EQ(runPack("--extract out.dat unpacked"), 0) << textOf("err.txt");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readBytes("unpacked/" + name), bytes) << name;

    // Another key: the archive opens with that key only.
    ASSERT_EQ(runPack("--key Abc123xyz src keyed.dat"), 0) << textOf("err.txt");
    // The key option is accepted after the other arguments here and before them in the pack
    // command above.
    ASSERT_EQ(runPack("--list keyed.dat --key Abc123xyz"), 0) << textOf("err.txt");
    EXPECT_EQ(textOf("out.txt"), "all_bytes.bin\nbig.bin\nempty.txt\nstage0.stg\n");
    EXPECT_EQ(runPack("--list keyed.dat"), 1);
    EXPECT_NE(textOf("err.txt").find("korin-pack: keyed.dat: wrong key or damaged archive"),
              std::string::npos)
        << textOf("err.txt");
}

// Exit code 2 means the command line itself was wrong, and 1 that a well-formed command failed.
// Messages are matched as part of the error output, so any further detail after them may vary.
TEST_F(ArchiveTest, PackToolReportsErrors) {
    struct Case {
        const char* args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"", 2, "usage: korin-pack"},
        {"--list", 2, "usage: korin-pack"},
        {"--key", 2, "usage: korin-pack"},
        {"--extract only.dat", 2, "usage: korin-pack"},
        {"--bogus src out.dat", 2, "korin-pack: unknown option --bogus"},
        {"nowhere out.dat", 1, "korin-pack: cannot read folder nowhere"},
        {"--list missing.dat", 1, "korin-pack: missing.dat"},
        {"--extract missing.dat out", 1, "korin-pack: missing.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runPack(c.args), c.exitCode) << c.args;
        EXPECT_NE(textOf("err.txt").find(c.message), std::string::npos)
            << c.args << ": " << textOf("err.txt");
    }
    EXPECT_FALSE(fs::exists("out.dat"));
    // The last case names out as its target: a missing archive must be noticed before the folder
    // is created.
    EXPECT_FALSE(fs::exists("out"));
}
