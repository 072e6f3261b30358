// `korin-assetgen --measure ASSET_DIR`: the loudness figures of every sound and music file as the mixer
// decodes them, one line each, for comparing sets by ear and by number.
#include "asset_check.h"
#include "asset_list.h"
#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

bool printSoundFigures(const std::string& assetDir, std::string& error) {
    if (!startAudioCheck(error)) return false;
    // The seam's jumps, and for comparison the largest at the loop's quarters (bar lines in every track).
    std::printf("%-20s %8s %6s %6s %7s %7s %7s %7s %7s %7s\n", "file", "DC", "corr", "LRA", "LUFS", "dBTP",
                "seam3s", "seam.4s", "bars3s", "bars.4s");
    bool ok = true;
    for (const AssetEntry& e : assetList) {
        if (e.kind != AssetKind::Sound && e.kind != AssetKind::Music) continue;
        std::ifstream in(std::filesystem::path(assetDir) / e.name, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> pcm = decodeSamples(bytes, error);
        if (pcm.empty()) {
            error = std::string(e.name) + ": " + error;
            ok = false;
            break;
        }
        StereoFigures f = stereoFigures(pcm);
        double dc = std::abs(f.dcLeft) > std::abs(f.dcRight) ? f.dcLeft : f.dcRight;
        if (e.kind == AssetKind::Music) {
            double inner[2] = {0, 0};
            for (int k = 1; k < 4; ++k)
                for (int w = 0; w < 2; ++w) {
                    double jump = loudnessJump(pcm, pcm.size() / 2 * k / 4, w == 0 ? 3 : 0.4);
                    if (std::abs(jump) > std::abs(inner[w])) inner[w] = jump;
                }
            std::printf("%-20s %8.4f %6.3f %6.1f %7.1f %7.1f %+7.1f %+7.1f %+7.1f %+7.1f\n", e.name, dc,
                        f.correlation, loudnessRange(pcm), integratedLoudness(pcm), truePeakDb(pcm),
                        loudnessJump(pcm, 0, 3), loudnessJump(pcm, 0, 0.4), inner[0], inner[1]);
        } else
            std::printf("%-20s %8.4f %6s %6s %7.1f %7.1f\n", e.name, dc, "", "", loudestMoment(pcm),
                        truePeakDb(pcm));
    }
    stopAudioCheck();
    return ok;
}
