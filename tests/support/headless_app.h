// The real application on the headless platform, as the application-level tests start it, and the
// stage files they give it.
#pragma once
#include <initializer_list>
#include <string>

#include "app/game_app.h"

struct HeadlessAppOptions {
    // Read the assets from tpabj/ of the working directory (files the test wrote), not the archive.
    bool looseFiles = false;
    // An archive file to read instead of the build's; nullptr keeps the build's.
    const char* archive = nullptr;
    // The random seed; -1 keeps the platform's.
    int seed = -1;
    // The simulated Wii Remote transport instead of the real one, with a remote present or not.
    bool simulatedRemote = false;
    bool remotePresent = false;
};

// Starts the application, headless, with every key released; the caller checks initFailed.
GameApp* startHeadlessApp(const HeadlessAppOptions& options = {});
// Releases the application and puts back the archive and the remote transport.
void stopHeadlessApp(GameApp* app);
// Runs n frames of the application.
void runFrames(GameApp& app, int n);

// Lines joined with line feeds, each ending in one.
std::string stageText(std::initializer_list<const char*> lines);
// Writes a stage file under its catalogue name into tpabj/ ("tpabj/stage8.stg").
void writeStage(int stage, const std::string& text);
