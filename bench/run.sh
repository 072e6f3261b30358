#!/bin/sh
# Runs every benchmark program of build/bench/ on both headless renderers (OpenGL through the
# offscreen driver, which is Mesa's llvmpipe on a machine without a GPU, and SDL's software renderer
# through the dummy driver), each with repetitions, and prints the medians and the spread.
#
#     bench/run.sh [REPETITIONS]        (default 5; build first: cmake --build --preset default)
#
# JSON results land in build/bench/results/<program>-<renderer>.json.
set -eu
cd "$(dirname "$0")/.."
reps=${1:-5}
out=build/bench/results
mkdir -p "$out"
export SDL_AUDIODRIVER=dummy

for program in build/bench/*_bench; do
    name=$(basename "$program")
    for renderer in opengl software; do
        if [ "$renderer" = software ]; then driver=dummy; else driver=offscreen; fi
        # The process benchmark starts the game itself, which chooses its renderer the same way.
        echo "== $name ($renderer)"
        SDL_VIDEODRIVER=$driver "$program" --benchmark_repetitions="$reps" \
            --benchmark_report_aggregates_only=true --benchmark_out_format=json \
            --benchmark_out="$out/$name-$renderer.json" >/dev/null 2>"$out/$name-$renderer.log" ||
            echo "   failed, see $out/$name-$renderer.log"
    done
done

if command -v python3 >/dev/null; then
    python3 bench/summary.py "$out"
else
    echo "results in $out (python3 prints a summary)"
fi
