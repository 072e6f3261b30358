// What the player hears, recorded from the mixer while the real game runs with keys and stored
// proofs: every flow that turns the music down or starts a new track, measured against the title
// theme's loudness at the start of the same run.
#include "mixer_tap.h"
#include "proof.h"

#include "app/game_app.h"
#include "app/save.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "session/play_session.h"
#include "stage/stage_map.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

constexpr int64_t FrameMs = 16;
// A track's loudness is taken over two seconds from 0.3 s after its start: the mixer runs a buffer
// or two ahead of the game, and a restarted track then gives the same stretch of music.
constexpr int64_t LeadMs = 300, ListenMs = 2000;

struct MixerOutput : ::testing::Test {
    TempWorkDir dir;
    MixerTap tap;
    GameApp* app = nullptr;
    int64_t nowMs = 0;
    double titleLevel = 0;
    std::optional<std::string> savedVideo;

    // Starts the game on a save with the given sets cleared and records the title theme.
    void startGame(std::initializer_list<int> clearedSets) {
        SaveData save = defaultSave();
        for (int set : clearedSets)
            save.setCleared[set] = 1;
        // Every third frame drawn keeps the long runs quick; the game still updates every frame, and
        // a fade's volume steps come with the frames it draws.
        save.frameSkip = 2;
        storeSave(save);
        std::string error;
        ASSERT_TRUE(openMixerTap(tap, dir.path + "/mixer.pipe", error)) << error;
        // Only the sound is measured: SDL's software renderer draws these long runs several times
        // faster than the GL one does here.
        const char* video = std::getenv("SDL_VIDEODRIVER");
        savedVideo = video ? std::optional<std::string>(video) : std::nullopt;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        enableHeadless(false);
        headlessReleaseAllKeys();
        setArchivePath((buildDir() + "/tpabj.dat").c_str());
        seedRandom(1);
        app = createGameApp();
        ASSERT_FALSE(app->initFailed);
        titleLevel = levelOfTrackFrom(0);
        ASSERT_GT(titleLevel, 0.01) << "the recording holds the title theme";
    }
    void TearDown() override {
        headlessReleaseAllKeys();
        drainMixerTap(tap);
        if (app) releaseGameApp(app);
        closeMixerTap(tap);
        setArchivePath(nullptr);
        if (savedVideo)
            setenv("SDL_VIDEODRIVER", savedVideo->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    void frame() {
        runFrame(*app);
        nowMs += FrameMs;
        recordUntil(tap, nowMs);
    }
    void framesUntilMs(int64_t ms) {
        while (nowMs < ms && !tap.writerGone)
            frame();
    }
    // Frames until the condition holds; false after `limit` frames.
    bool framesUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    // A frame with the key up first: the menu counts a held button on from before an intro page.
    void press(int scanCode) {
        frame();
        headlessSetKey(scanCode, true);
        frame();
        headlessSetKey(scanCode, false);
        frame();
    }
    bool onPage(MenuPage page) { return app->state == AppState::Menu && app->menu->page == page; }
    bool waitForPage(MenuPage page) {
        return framesUntil([&] { return onPage(page); }, 300);
    }

    // Plays on until the track started at startMs has been heard for a while; its loudness.
    double levelOfTrackFrom(int64_t startMs) {
        framesUntilMs(startMs + LeadMs + ListenMs);
        return levelBetween(tap, startMs + LeadMs, startMs + LeadMs + ListenMs);
    }
    double ratioToTitle(double level) const { return titleLevel > 0 ? level / titleLevel : 0; }

    // From the title page or the set selection: the set, and decide; the run's music starts.
    bool startSetRun(int set) {
        if (!onPage(MenuPage::SetSelectIntro) && !onPage(MenuPage::SetSelect)) {
            if (!waitForPage(MenuPage::Title)) return false;
            press(Scan::Z);
        }
        if (!waitForPage(MenuPage::SetSelect)) return false;
        for (int i = 0; i < 10 && app->menu->group != set; ++i)
            press(Scan::Right);
        if (app->menu->group != set) return false;
        press(Scan::Z);
        return app->state == AppState::Playing;
    }
    bool passReadyDisplay() {
        return framesUntil([&] { return app->state != AppState::Playing || !app->session->map->readyPhase; },
                           100);
    }

    // Plays the stage now loaded with its stored keyboard proof, then its end display. endedAtMs
    // is when the goal was reached.
    bool playStage(int64_t& endedAtMs, std::string& why) {
        if (!passReadyDisplay()) {
            why = "the ready display does not end";
            return false;
        }
        const int stage = app->session->map->stageNumber;
        Proof proof{};
        const std::string path = sourceDir() + "/assets/solutions/" + proofFileName(stage, KeyboardPad);
        if (!readProofFile(path, proof, why)) return false;
        for (uint16_t input : proof.frames) {
            if (app->state != AppState::Playing || app->session->map->ended) break;
            headlessSetKey(Scan::Right, input & InRight);
            headlessSetKey(Scan::Left, input & InLeft);
            headlessSetKey(Scan::Z, input & InJump);
            headlessSetKey(Scan::X, input & InAction);
            frame();
        }
        headlessReleaseAllKeys();
        if (app->state != AppState::Playing || !app->session->map->ended) {
            why = "the proof of stage " + std::to_string(stage) + " does not reach its goal";
            return false;
        }
        endedAtMs = nowMs;
        return framesUntil([&] { return app->state != AppState::Playing || !app->session->map->ended; }, 200);
    }
    // Plays every stage of the run; lastEndMs is when the last stage's goal was reached.
    bool playRun(int64_t& lastEndMs, std::string& why) {
        for (int stages = 0; app->state == AppState::Playing && stages < 40; ++stages)
            if (!playStage(lastEndMs, why)) return false;
        if (app->state != AppState::Results) why = "the run does not reach the result screen";
        return app->state == AppState::Results;
    }
    // Fresh presses of jump until the result screen is left.
    bool leaveResults() {
        for (int i = 0; i < 3000 && app->state == AppState::Results; ++i) {
            headlessSetKey(Scan::Z, i % 2 == 1);
            frame();
        }
        headlessReleaseAllKeys();
        frame();
        return app->state != AppState::Results;
    }
    // Pause again with decide and cancel held: back to the menu.
    bool giveUp() {
        if (app->state != AppState::Paused) return false;
        headlessSetKey(Scan::Z, true);
        headlessSetKey(Scan::X, true);
        press(Scan::Escape);
        headlessReleaseAllKeys();
        return app->state == AppState::Menu;
    }
};

} // namespace

// A finished run fades its last stage to silence; the menu after it and the sound test after that
// start their tracks at full volume.
TEST_F(MixerOutput, AfterARunsClosingFadeTheMenuAndTheSoundTestPlayAtFullVolume) {
    startGame({9});
    ASSERT_TRUE(startSetRun(1));
    int64_t lastEnd = 0;
    std::string why;
    ASSERT_TRUE(playRun(lastEnd, why)) << why;
    const double beforeFade = levelBetween(tap, lastEnd - 1000, lastEnd);
    const double fadeEnd = levelBetween(tap, lastEnd + 1500, lastEnd + 1580);
    std::printf("title %.4f, last stage %.4f, end of its fade %.4f\n", titleLevel, beforeFade, fadeEnd);
    EXPECT_GT(ratioToTitle(beforeFade), 0.3) << "the run's music plays";
    EXPECT_LT(fadeEnd, beforeFade * 0.1) << "the last stage fades to silence";

    ASSERT_TRUE(leaveResults());
    ASSERT_TRUE(onPage(MenuPage::SetSelectIntro));
    const double menu = ratioToTitle(levelOfTrackFrom(nowMs));
    std::printf("menu after the run: %.3f of the title\n", menu);
    EXPECT_NEAR(menu, 1.0, 0.2) << "the title theme starts again at full volume";

    // The options' third page, its sound test, and its tenth track: the title theme.
    press(Scan::X);
    ASSERT_TRUE(waitForPage(MenuPage::Title));
    press(Scan::Down);
    press(Scan::Down);
    press(Scan::Z);
    ASSERT_TRUE(waitForPage(MenuPage::Options));
    press(Scan::Left);
    press(Scan::Up);
    press(Scan::Z);
    ASSERT_TRUE(waitForPage(MenuPage::SoundTest));
    for (int i = 0; i < 3; ++i)
        press(Scan::Up);
    ASSERT_EQ(app->menu->cursor, 10);
    press(Scan::Z);
    const double soundTest = ratioToTitle(levelOfTrackFrom(nowMs));
    std::printf("sound test's title track: %.3f of the title\n", soundTest);
    EXPECT_NEAR(soundTest, 1.0, 0.2);
}

// The pause halves the music; giving up from it, or the reset key, goes back to a title theme at
// full volume. Two runs of the same set pause at different times, so that one stretch of the set's
// track is heard paused in the first and playing in the second.
TEST_F(MixerOutput, LeavingAPausedRunBringsTheTitleBackAtFullVolume) {
    constexpr int64_t PauseAfterMs = 2500, HeardFromMs = 2800, HeardToMs = 3400;
    startGame({});
    ASSERT_TRUE(startSetRun(1));
    const int64_t firstRun = nowMs;
    ASSERT_TRUE(passReadyDisplay());
    framesUntilMs(firstRun + PauseAfterMs);
    press(Scan::Escape);
    ASSERT_EQ(app->state, AppState::Paused);
    framesUntilMs(firstRun + HeardToMs);
    ASSERT_TRUE(giveUp());
    ASSERT_TRUE(onPage(MenuPage::SetSelectIntro));
    const double afterGivingUp = ratioToTitle(levelOfTrackFrom(nowMs));

    ASSERT_TRUE(startSetRun(1));
    const int64_t secondRun = nowMs;
    framesUntilMs(secondRun + HeardToMs);
    ASSERT_EQ(app->state, AppState::Playing);
    press(Scan::Escape);
    ASSERT_EQ(app->state, AppState::Paused);
    framesUntilMs(nowMs + 500);
    press(Scan::F12);
    ASSERT_TRUE(onPage(MenuPage::TitleIntro));
    const double afterReset = ratioToTitle(levelOfTrackFrom(nowMs));

    const double paused = levelBetween(tap, firstRun + HeardFromMs, firstRun + HeardToMs);
    const double playing = levelBetween(tap, secondRun + HeardFromMs, secondRun + HeardToMs);
    const double pause = playing > 0 ? paused / playing : 0;
    std::printf("paused %.3f of playing; after giving up %.3f and after the reset %.3f of the title\n", pause,
                afterGivingUp, afterReset);
    EXPECT_NEAR(pause, 127.0 / 255, 0.1);
    EXPECT_NEAR(afterGivingUp, 1.0, 0.2);
    EXPECT_NEAR(afterReset, 1.0, 0.2);
}

// Clearing the last set of the main game goes from the result screen to the ending, whose music is
// heard from its start although the run's last stage faded the music out.
TEST_F(MixerOutput, TheEndingAfterTheLastSetsRunIsHeard) {
    startGame({0, 1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(startSetRun(8));
    int64_t lastEnd = 0;
    std::string why;
    ASSERT_TRUE(playRun(lastEnd, why)) << why;
    ASSERT_TRUE(leaveResults());
    ASSERT_EQ(app->state, AppState::Ending);
    const double ending = ratioToTitle(levelOfTrackFrom(nowMs));
    std::printf("the ending's music: %.3f of the title\n", ending);
    EXPECT_GT(ending, 0.5);
}
