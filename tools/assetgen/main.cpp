// korin-assetgen: writes every file of the default asset folder, the same bytes from the same sources.
//   korin-assetgen [--stages DIR] OUT_DIR      pictures, sounds, music, and the stage files of DIR
//   korin-assetgen --review ASSET_DIR OUT.png  a contact sheet of the key pictures, for a look by eye
//   korin-assetgen --measure ASSET_DIR         loudness, stereo and loop figures of the sounds and music
//   korin-assetgen --music KBPS OUT_DIR        only the music, at KBPS kbit/s (the browser's smaller
//   download)
#include "art.h"
#include "asset_check.h"
#include "asset_list.h"
#include "audio.h"
#include "text.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// Picks a mode from the arguments: measuring, a review sheet, or writing an asset folder. When
// writing, worker threads compose and encode the music while the main thread draws the pictures,
// makes the sounds and copies the stages; the threads are then joined and the tracks written.
// Functions report failure by returning false with a message in `error`, which main prints before
// exiting with 1. The workers put theirs in their own TrackJob, so that string is not shared
// between threads.
bool writeReviewSheet(const std::string& assetDir, const std::string& outPath, std::string& error);
bool printSoundFigures(const std::string& assetDir, std::string& error);

namespace {
bool writeFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open is caught here too: the stream stays in its failed state and the write does
    // nothing.
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool writeImages(const fs::path& dir, std::string& error) {
    for (const AssetEntry& e : assetList) {
        if (e.kind != AssetKind::Image) continue;
        bool known = false;
        Canvas c = makeImage(e.name, known);
        // An unknown name ends in the same message as a wrong size. The first failure stops the
        // run, and pictures saved before it stay in the folder.
        if (!known || c.width != e.width || c.height != e.height) {
            error = std::string(e.name) + ": drawn at " + std::to_string(c.width) + " x " +
                    std::to_string(c.height) + ", the game needs " + std::to_string(e.width) + " x " +
                    std::to_string(e.height);
            return false;
        }
        if (e.opaque) flattenOnto(c, rgb(0, 0, 0));
        if (!savePng(c, (dir / e.name).string(), error)) return false;
    }
    return true;
}

bool writeSounds(const fs::path& dir, std::string& error) {
    for (const AssetEntry& e : assetList) {
        if (e.kind != AssetKind::Sound) continue;
        std::vector<float> samples = synthesiseEffect(e.name);
        // An empty result is how the synthesiser's failure to make this sound is recognised.
        if (samples.empty()) {
            error = std::string(e.name) + ": no sound is made for this name";
            return false;
        }
        if (!writeFile(dir / e.name, encodeWav(samples), error)) return false;
    }
    return true;
}

// Music takes longest: every track is composed and encoded on its own thread, written in list order.
struct TrackJob {
    // Borrowed from the asset list entry, not owned by the job.
    const char* name;
    int kbps;
    std::vector<uint8_t> mp3;
    std::string error;
    // Set by the worker and read by main after the join, so it needs no lock. It stays false when
    // no track was composed.
    bool ok = false;
};

// Runs on a worker thread and touches nothing of main's but its own job. The result stays in
// memory, and main writes the file later.
void makeTrack(TrackJob* job) {
    std::vector<float> pcm = composeTrack(job->name);
    if (pcm.empty()) {
        job->error = std::string(job->name) + ": no track is composed for this name";
        return;
    }
    job->ok = encodeMp3(pcm, job->kbps, job->mp3, job->error);
    if (!job->ok) job->error = std::string(job->name) + ": " + job->error;
}

bool copyStages(const fs::path& stageDir, const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (stageDir.empty() || !fs::is_directory(stageDir, ec)) return true; // no stage files yet
    std::vector<fs::path> stages;
    for (const auto& entry : fs::directory_iterator(stageDir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".stg") stages.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the copying order, and so the first
    // error reported, repeatable.
    std::sort(stages.begin(), stages.end());
    for (const fs::path& p : stages) {
        // The target is the bare file name, so stages land directly beside the other assets.
        // Overwriting lets the tool run again into an existing folder.
        fs::copy_file(p, dir / p.filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = "cannot copy " + p.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: korin-assetgen [--stages DIR] OUT_DIR\n"
                         "       korin-assetgen --review ASSET_DIR OUT.png\n"
                         "       korin-assetgen --measure ASSET_DIR\n"
                         "       korin-assetgen --music KBPS OUT_DIR\n");
    // Wrong arguments exit with 2, which a calling script can tell from the 1 of a failed run.
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (SDL_Init(0) != 0) {
        std::fprintf(stderr, "korin-assetgen: %s\n", SDL_GetError());
        return 1;
    }
    // Handled before startFonts, so measuring works without the fonts.
    if (args.size() == 2 && args[0] == "--measure") {
        bool ok = printSoundFigures(args[1], error);
        if (!ok) std::fprintf(stderr, "korin-assetgen: %s\n", error.c_str());
        SDL_Quit();
        return ok ? 0 : 1;
    }
    if (!startFonts(error)) {
        std::fprintf(stderr, "korin-assetgen: %s\n", error.c_str());
        return 1;
    }
    if (args.size() == 3 && args[0] == "--review") {
        bool ok = writeReviewSheet(args[1], args[2], error);
        if (!ok) std::fprintf(stderr, "korin-assetgen: %s\n", error.c_str());
        stopFonts();
        SDL_Quit();
        return ok ? 0 : 1;
    }
    fs::path stageDir;
    int kbps = MusicKbps;
    bool musicOnly = false;
    if (args.size() == 3 && args[0] == "--stages") {
        stageDir = args[1];
        // Dropping the option and its value leaves OUT_DIR as the sole argument, so the check
        // below serves all the writing forms.
        args.erase(args.begin(), args.begin() + 2);
    } else if (args.size() == 3 && args[0] == "--music") {
        kbps = std::atoi(args[1].c_str());
        musicOnly = true;
        args.erase(args.begin(), args.begin() + 2);
        // atoi turns text that is no number into 0, which this range also rejects.
        if (kbps < 32 || kbps > 320) return usage();
    }
    // The dash test keeps a mistyped or incomplete option, such as a lone --review, from being
    // created as a folder.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return usage();
    fs::path dir = args[0];
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "korin-assetgen: cannot create %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return 1;
    }
    auto started = std::chrono::steady_clock::now();

    // The list must be complete before the first thread starts: the workers hold pointers into
    // this vector, and a later push_back could move the jobs away from under them.
    std::vector<TrackJob> jobs;
    for (const AssetEntry& e : assetList)
        if (e.kind == AssetKind::Music) jobs.push_back(TrackJob{e.name, kbps, {}, {}, false});
    std::vector<std::thread> threads;
    for (TrackJob& job : jobs)
        threads.emplace_back(makeTrack, &job);

    // The steps stop at the first failure, which leaves its message in `error`. With --music they
    // are skipped and the result counts as good.
    bool ok =
        musicOnly || (writeImages(dir, error) && writeSounds(dir, error) && copyStages(stageDir, dir, error));
    // Joined even after a failure above: destroying a running thread object would end the program,
    // and the workers still use `jobs`.
    for (std::thread& t : threads)
        t.join();
    for (TrackJob& job : jobs) {
        // An earlier failure keeps its own message, and no music is written after it.
        if (!ok) break;
        if (!job.ok) {
            error = job.error;
            ok = false;
            break;
        }
        // Tracks are written one by one in list order, whichever thread finished first. A failed
        // write ends the loop at its next turn.
        ok = writeFile(dir / job.name, job.mp3, error);
    }
    stopFonts();
    SDL_Quit();
    if (!ok) {
        std::fprintf(stderr, "korin-assetgen: %s\n", error.c_str());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("korin-assetgen: %d assets written to %s in %.1f s\n", assetCount, dir.string().c_str(),
                seconds);
    return 0;
}
