/*
 * Sets up the platform, builds the application on it, and undoes the setup after the test. The
 * archive, transport and seed are process-wide, so they are chosen before the application is
 * created and the first two are put back after it is released. Stage files are built as text and
 * written separately.
 */
#include "headless_app.h"

#include <algorithm>

#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/wiimote_sim.h"
#include "stage/catalogue.h"
#include "test_support.h"

GameApp* startHeadlessApp(const HeadlessAppOptions& options) {
    enableHeadless(false);
    headlessReleaseAllKeys();
    if (options.simulatedRemote) {
        wiiUseSimulatedTransport(true);
        wiiSimReset();
        wiiSimSetPresent(options.remotePresent);
    }
    if (options.archive) setArchivePath(options.archive);
    // This follows the archive path so that loose files win if both options are given.
    if (options.looseFiles) closeArchive();
    // A negative seed skips seeding, so 0 is a usable seed.
    if (options.seed >= 0) seedRandom(uint32_t(options.seed));
    return createGameApp();
}

void stopHeadlessApp(GameApp* app) {
    headlessReleaseAllKeys();
    // The application goes first, while the archive and transport it was started with are still in
    // place.
    if (app) releaseGameApp(app);
    setArchivePath(nullptr);
    wiiSimReset();
    wiiUseSimulatedTransport(false);
}

void runFrames(GameApp& app, int n) {
    for (int i = 0; i < n; ++i)
        runFrame(app);
}

std::string stageText(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

void writeStage(int stage, const std::string& text) {
    std::string path = stageFileName(stage);
    std::replace(path.begin(), path.end(), '\\', '/');
    writeTextFile(path, text);
}
