// Shared by the fuzz targets that run the whole application: the library started once for the
// process in a private folder, and an application released without stopping it.
#pragma once
#include <cstdlib>
#include <string>

#include "app/game_app.h"
#include "fuzz_support.h"
#include "input/input_hub.h"
#include "menu/title_menu.h"
#include "platform/archive.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/wiimote_sim.h"
#include "scenery/ending_scene.h"
#include "session/play_session.h"

// For LLVMFuzzerInitialize: 0 when the library runs, 1 when it cannot start.
inline int startFuzzLibrary(const char* folderName) {
    std::string archive = fuzzArchivePath();
    enterFuzzFolder(folderName);
    enableHeadless(false);
    wiiUseSimulatedTransport(true);
    wiiSimReset();
    setArchivePath(archive.c_str());
    if (!startLibrary()) return 1;
    // The library runs for the whole process; its audio thread must stop before the statics go.
    std::atexit(shutdownLibrary);
    return 0;
}

// The application's shut-down without stopping the library, which the whole run shares.
inline void releaseFuzzApp(GameApp* app) {
    destroySession(app->session);
    destroyMenu(app->menu);
    if (app->ending) releaseEnding(app->ending);
    destroyInputHub(app->input);
    delete app;
}
