#!/usr/bin/env bash
# Long fuzzing runs of the libFuzzer targets, all at once in the background of one shell:
#   scripts/fuzz-long.sh [SECONDS] [TARGET...]     (default 900 seconds, every target)
# Needs the sanitizer build with the fuzz targets: cmake --preset asan && cmake --build --preset asan
# Each target keeps what it learns in build-asan/fuzz/long-<target>/ (seeded from fuzz/corpus/<target>)
# and writes a crash input as build-asan/fuzz/long-<target>-crash-*; its log is
# build-asan/fuzz/long-<target>.log. The summary at the end gives executions and findings per target.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-900}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(stage save archive wiimote script replay)
out=$PWD/build-asan/fuzz
pids=()
for t in "${targets[@]}"; do
    [ -x "$out/fuzz_$t" ] || { echo "skipping $t: $out/fuzz_$t is not built"; continue; }
    mkdir -p "$out/long-$t"
    extra=()
    case $t in
    stage | replay) extra=(-max_len=65536) ;; # room for big maps and whole replay files
    save) extra=(-detect_leaks=0) ;;          # the menu's caches make every run look like a leak; the exit check stays
    esac
    SDL_AUDIODRIVER=dummy "$out/fuzz_$t" "${extra[@]}" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 \
        -rss_limit_mb=6144 -artifact_prefix="$out/long-$t-" "$out/long-$t" "$PWD/fuzz/corpus/$t" \
        >"$out/long-$t.log" 2>&1 &
    pids+=($!)
    echo "fuzz_$t: pid $!, log $out/long-$t.log"
done
for p in "${pids[@]}"; do wait "$p"; done
printf '%-8s %12s %8s %8s  %s\n' target executions exec/s corpus findings
for t in "${targets[@]}"; do
    log="$out/long-$t.log"
    [ -f "$log" ] || continue
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
    corpus=$(ls "$out/long-$t" | wc -l)
    found=$(ls "$out"/long-"$t"-* 2>/dev/null | grep -v '\.log$' | wc -l)
    printf '%-8s %12s %8s %8s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "$corpus" "$found crash file(s)"
done
