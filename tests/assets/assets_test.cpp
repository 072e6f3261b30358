// The default asset set: the packed archive holds every asset of the shared list, each decodes the way
// the game reads it, and the generator writes the same bytes on every run.
#include "asset_check.h"
#include "asset_list.h"
#include "loudness.h"
#include "platform/archive.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
std::string archivePath() {
    return buildDir() + "/tpabj.dat";
}

std::vector<uint8_t> readAssetBytes(const char* name) {
    setArchivePath(archivePath().c_str());
    std::vector<uint8_t> bytes;
    std::string path = std::string("tpabj\\") + name;
    readAsset(path.c_str(), bytes);
    return bytes;
}

std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const AssetGrid* gridOf(const std::string& name) {
    for (const AssetGrid& g : assetGrids)
        if (name == g.name) return &g;
    return nullptr;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Stereo sine of `seconds` at `amplitude`; the right side may start a quarter turn on.
std::vector<float> sine(double freq, double amplitude, double seconds, double phase = 0,
                        double rightTurn = 0) {
    size_t frames = size_t(seconds * 44100);
    std::vector<float> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        double t = 2 * M_PI * freq * double(i) / 44100 + phase;
        out[2 * i] = float(amplitude * std::sin(t));
        out[2 * i + 1] = float(amplitude * std::sin(t + rightTurn * M_PI / 2));
    }
    return out;
}

// Every sound and music file of the archive as the mixer decodes it.
struct DecodedAudio {
    std::string name;
    bool music;
    std::vector<float> pcm;
};
std::vector<DecodedAudio> decodeAllAudio() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    std::vector<DecodedAudio> out;
    if (!startAudioCheck(error)) {
        ADD_FAILURE() << error;
        return out;
    }
    for (const AssetEntry& e : assetList) {
        if (e.kind != AssetKind::Sound && e.kind != AssetKind::Music) continue;
        std::vector<float> pcm = decodeSamples(readAssetBytes(e.name), error);
        EXPECT_FALSE(pcm.empty()) << e.name << ": " << error;
        out.push_back({e.name, e.kind == AssetKind::Music, std::move(pcm)});
    }
    stopAudioCheck();
    return out;
}
} // namespace

// The meter the figures below rest on, against signals whose figures are known.
TEST(LoudnessMeter, ReadsKnownSignals) {
    // A 997 Hz sine at -20 dBFS on both sides reads -20 LUFS; ten seconds 10 dB quieter in every twenty
    // make a loudness range of 10 LU; a steady tone has none.
    std::vector<float> tone = sine(997, 0.1, 20);
    EXPECT_NEAR(integratedLoudness(tone), -20.0, 0.1);
    EXPECT_NEAR(loudnessRange(tone), 0.0, 0.1);
    std::vector<float> steps;
    for (int k = 0; k < 3; ++k) {
        std::vector<float> loud = sine(997, 0.1, 10), quiet = sine(997, 0.1 / std::sqrt(10.0), 10);
        steps.insert(steps.end(), loud.begin(), loud.end());
        steps.insert(steps.end(), quiet.begin(), quiet.end());
    }
    EXPECT_NEAR(loudnessRange(steps), 10.0, 0.3);
    // Blocks under -70 LUFS do not count: a long silence leaves the integrated loudness alone.
    std::vector<float> withSilence = tone;
    withSilence.resize(tone.size() * 3, 0.0f);
    EXPECT_NEAR(integratedLoudness(withSilence), -20.0, 0.1);
    // A quarter-rate sine sampled 45 degrees off its crests: samples at 0.707 of a peak of 0.5 (-6 dBTP).
    std::vector<float> offCrest = sine(44100 / 4.0, 0.5, 1, M_PI / 4);
    EXPECT_NEAR(truePeakDb(offCrest), 20 * std::log10(0.5), 0.2);
    // Correlation: 1 for the same signal on both sides, 0 a quarter turn apart, -1 inverted; DC is the mean.
    EXPECT_NEAR(stereoFigures(tone).correlation, 1.0, 1e-6);
    EXPECT_NEAR(stereoFigures(sine(997, 0.1, 20, 0, 1)).correlation, 0.0, 0.01);
    EXPECT_NEAR(stereoFigures(sine(997, 0.1, 20, 0, 2)).correlation, -1.0, 1e-6);
    std::vector<float> offset = tone;
    for (size_t i = 0; i < offset.size(); i += 2)
        offset[i] += 0.05f;
    EXPECT_NEAR(stereoFigures(offset).dcLeft, 0.05, 1e-4);
    EXPECT_NEAR(stereoFigures(offset).dcRight, 0.0, 1e-4);
}

TEST(LoudnessMeter, SeesALoopThatFadesOutBeforeItsRestart) {
    // Twelve seconds of a steady tone loop cleanly; faded 15 dB over the last 0.4 s, the restart jumps.
    std::vector<float> loop = sine(441, 0.2, 12);
    EXPECT_NEAR(loudnessJump(loop, 0, 0.4), 0.0, 0.1);
    size_t frames = loop.size() / 2, fade = 44100 * 4 / 10;
    for (size_t i = frames - fade; i < frames; ++i) {
        float g = float(std::pow(10.0, -0.75 * double(i - (frames - fade)) / fade));
        loop[2 * i] *= g, loop[2 * i + 1] *= g;
    }
    EXPECT_GT(loudnessJump(loop, 0, 0.4), 3.0);
    EXPECT_NEAR(loudnessJump(loop, frames / 2, 0.4), 0.0, 0.1);
}

// Figures of the generated set, so a regenerated one cannot slip back: no DC, a real stereo image, loops
// with no fade or jump at the seam, one loudness for all the music, and the effects balanced against it.
TEST(AssetArchive, MusicAndSoundsHaveCleanBalancedFigures) {
    TempWorkDir work;
    std::vector<DecodedAudio> all = decodeAllAudio();
    // The calm tracks breathe most; the driving ones still move.
    const std::set<std::string> calm = {"game2.mp3", "20_velmor-wma.mp3", "aurora.mp3", "05.mp3"};
    double quietestTrack = 0, loudestTrack = -100, musicSum = 0;
    int tracks = 0;
    for (const DecodedAudio& a : all) {
        SCOPED_TRACE(a.name);
        ASSERT_FALSE(a.pcm.empty());
        StereoFigures f = stereoFigures(a.pcm);
        EXPECT_LE(std::abs(f.dcLeft), 0.002);
        EXPECT_LE(std::abs(f.dcRight), 0.002);
        EXPECT_LE(truePeakDb(a.pcm), -1.0);
        if (!a.music) continue;
        EXPECT_GE(f.correlation, 0.3);
        EXPECT_LE(f.correlation, 0.9);
        EXPECT_GE(loudnessRange(a.pcm), calm.count(a.name) ? 4.0 : 1.5);
        // The end runs into the start: no fade before it, no jump after it, no gap of silence.
        EXPECT_LE(std::abs(loudnessJump(a.pcm, 0, 3)), 3.0);
        EXPECT_LE(std::abs(loudnessJump(a.pcm, 0, 0.4)), 3.0);
        size_t frames = a.pcm.size() / 2;
        EXPECT_GT(loudnessOf(a.pcm, 0, 441), -45.0);
        EXPECT_GT(loudnessOf(a.pcm, frames - 441, 441), -45.0);
        double lufs = integratedLoudness(a.pcm);
        quietestTrack = std::min(quietestTrack, lufs);
        loudestTrack = std::max(loudestTrack, lufs);
        musicSum += lufs, ++tracks;
    }
    ASSERT_GT(tracks, 0);
    EXPECT_LE(loudestTrack - quietestTrack, 1.5) << "every track at one loudness";
    // Play sounds stand out a little over the music; menu sounds and the result tick sit under it.
    double music = musicSum / tracks;
    for (const DecodedAudio& a : all) {
        if (a.music) continue;
        SCOPED_TRACE(a.name);
        bool quiet = a.name.rfind("cursor_", 0) == 0 || a.name == "tm2_counter000.wav";
        double lufs = loudestMoment(a.pcm);
        EXPECT_GE(lufs, music + (quiet ? -8 : 0));
        EXPECT_LE(lufs, music + (quiet ? 0 : 6));
    }
}

TEST(AssetArchive, HoldsEveryListedAssetAsGenerated) {
    TempWorkDir work;
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(listArchive(archivePath().c_str(), defaultArchiveKey(), names, error)) << error;
    std::set<std::string> inArchive(names.begin(), names.end());
    for (const AssetEntry& e : assetList) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(inArchive.count(e.name));
        // The game's path reads back exactly what the generator wrote.
        std::vector<uint8_t> bytes = readAssetBytes(e.name);
        EXPECT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, fileBytes(fs::path(buildDir()) / "tpabj" / e.name));
    }
}

TEST(AssetArchive, PicturesDecodeAtTheSizesTheGameCutsThem) {
    TempWorkDir work;
    for (const AssetEntry& e : assetList) {
        if (e.kind != AssetKind::Image) continue;
        SCOPED_TRACE(e.name);
        DecodedImage img = decodePng(readAssetBytes(e.name));
        ASSERT_TRUE(img.ok);
        EXPECT_EQ(img.width, e.width);
        EXPECT_EQ(img.height, e.height);
        EXPECT_TRUE(img.anyVisible);
        if (e.opaque) {
            EXPECT_TRUE(img.fullyOpaque) << "drawn without transparency, must cover its area";
        }
        if (const AssetGrid* g = gridOf(e.name)) {
            EXPECT_EQ(g->across * g->cellW, e.width);
            EXPECT_EQ(g->down * g->cellH, e.height);
        }
    }
}

TEST(AssetArchive, GridCellsTheGameDrawsHoldPictures) {
    TempWorkDir work;
    struct Case {
        const char* name;
        std::vector<int> cells;
    };
    const Case cases[] = {
        {"neko2.png", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"coin.png", {0, 1, 2, 3, 4, 5}},
        {"goal.png", {0, 1, 2, 9, 10, 11}},
        {"itemImage.png", {0, 1, 2, 3}},
        {"animation_charge001.png", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetGrid* g = gridOf(c.name);
        ASSERT_NE(g, nullptr);
        DecodedImage img = decodePng(readAssetBytes(c.name));
        ASSERT_TRUE(img.ok);
        for (int cell : c.cells) {
            int x = (cell % g->across) * g->cellW, y = (cell / g->across) * g->cellH;
            EXPECT_TRUE(regionVisible(img, x, y, g->cellW, g->cellH)) << "cell " << cell;
        }
    }
    // Items are drawn 4 px into a stage cell: each picture keeps to the left 24 px of its cell.
    DecodedImage items = decodePng(readAssetBytes("itemImage.png"));
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_FALSE(regionVisible(items, cell * 32 + 24, 0, 8, 32)) << cell;
}

TEST(AssetArchive, SoundEffectsAreShortCleanWavs) {
    TempWorkDir work;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    ASSERT_TRUE(startAudioCheck(error)) << error;
    for (const AssetEntry& e : assetList) {
        if (e.kind != AssetKind::Sound) continue;
        SCOPED_TRACE(e.name);
        std::vector<uint8_t> wav = readAssetBytes(e.name);
        ASSERT_GT(wav.size(), 44u);
        EXPECT_TRUE(decodeSound(wav, error)) << error;
        // 44.1 kHz, 16-bit PCM in the plain 44-byte layout the generator writes.
        EXPECT_EQ(le32(wav, 24), 44100u);
        EXPECT_EQ(wav[34], 16);
        uint32_t channels = wav[22];
        double seconds = double(le32(wav, 40)) / (44100.0 * 2 * channels);
        EXPECT_GT(seconds, 0.01);
        EXPECT_LT(seconds, 2.0);
        int peak = 0;
        for (size_t i = 44; i + 1 < wav.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(wav[i] | wav[i + 1] << 8))));
        EXPECT_GT(peak, 3000) << "audible";
        EXPECT_LT(peak, 32000) << "peaks below full scale";
    }
    // The result tick restarts every frame: it must be over well within two frames.
    std::vector<uint8_t> tick = readAssetBytes("tm2_counter000.wav");
    EXPECT_LT(double(le32(tick, 40)) / (44100.0 * 2), 0.04);
    stopAudioCheck();
}

TEST(AssetArchive, MusicTracksAreMp3sOfFortyToNinetySeconds) {
    TempWorkDir work;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    ASSERT_TRUE(startAudioCheck(error)) << error;
    for (const AssetEntry& e : assetList) {
        if (e.kind != AssetKind::Music) continue;
        SCOPED_TRACE(e.name);
        std::vector<uint8_t> mp3 = readAssetBytes(e.name);
        ASSERT_GT(mp3.size(), 4u);
        // An MPEG-1 Layer III frame first (the info frame), no other container around it.
        EXPECT_EQ(mp3[0], 0xFF);
        EXPECT_EQ(mp3[1] & 0xFE, 0xFA);
        double seconds = decodeMusic(mp3, error);
        EXPECT_GE(seconds, 40.0) << error;
        EXPECT_LE(seconds, 90.0);
    }
    stopAudioCheck();
}

TEST(AssetGenerator, SameSourcesGiveSameBytesWithTheStageFiles) {
    TempWorkDir work;
    // Stage files come along unchanged; nothing else from the stage folder does.
    writeTextFile("stages/stage0.stg", "1111\n1031\n1201\n1111\n");
    writeTextFile("stages/stage68w.stg", "11\n11\n");
    writeTextFile("stages/notes.txt", "not a stage");
    // Two runs side by side into two folders.
    std::string gen = "'" + buildDir() + "/korin-assetgen' --stages stages ";
    std::string cmd = gen + "a >a.log 2>&1 & " + gen + "b >b.log 2>&1 & wait";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::set<std::string> expected = {"stage0.stg", "stage68w.stg"}, gotA, gotB;
    for (const AssetEntry& e : assetList)
        expected.insert(e.name);
    for (const auto& f : fs::directory_iterator("a"))
        gotA.insert(f.path().filename().string());
    for (const auto& f : fs::directory_iterator("b"))
        gotB.insert(f.path().filename().string());
    EXPECT_EQ(gotA, expected);
    EXPECT_EQ(gotB, expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> a = fileBytes(fs::path("a") / name);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == fileBytes(fs::path("b") / name));
    }
    EXPECT_EQ(fileBytes("a/stage68w.stg"), fileBytes("stages/stage68w.stg"));
}
