#!/usr/bin/env bash
# The soak: the real game (korin-headless) on the soak's own stages and a prepared save, driven by a
# seeded random-input script, with its resident memory sampled as it runs.
#   scripts/soak.sh BUILD_DIR FRAMES [SEED]        e.g. scripts/soak.sh build-asan 1000000 7
# Writes BUILD_DIR/soak-SEED/: script.txt, dumps.txt (a state line every 25 frames), stderr.txt,
# memory.txt (seconds, resident KiB, last frame dumped). Fails on a crash, a sanitizer report, an
# early end or a non-zero exit; prints the frames, the time, the states reached and the memory curve.
set -uo pipefail
build=$(cd "${1:?usage: soak.sh BUILD_DIR FRAMES [SEED]}" && pwd)
frames=${2:?usage: soak.sh BUILD_DIR FRAMES [SEED]}
seed=${3:-1}
out=$build/soak-$seed
rm -rf "$out"
mkdir -p "$out/assets" "$out/run/replay"

# The soak's archive: the build's assets with the soak's stages in place of the game's.
cp "$build"/tpabj/* "$out/assets/" 2>/dev/null
"$build/korin-soakgen" stages "$out/assets" || exit 1
"$build/korin-pack" "$out/assets" "$out/soak.dat" >/dev/null || exit 1
"$build/korin-soakgen" save "$out/run/KorinSave.dat" || exit 1
"$build/korin-soakgen" script "$seed" "$frames" 25 >"$out/script.txt" || exit 1

start=$(date +%s.%N)
SDL_AUDIODRIVER=dummy "$build/korin-headless" --dir "$out/run" --script "$out/script.txt" \
    --archive "$out/soak.dat" --seed "$seed" >"$out/dumps.txt" 2>"$out/stderr.txt" &
pid=$!
: >"$out/memory.txt"
while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    last=$(tail -n 1 "$out/dumps.txt" 2>/dev/null | sed -n 's/^frame=\([0-9]*\).*/\1/p')
    now=$(date +%s.%N)
    [ -n "$rss" ] && awk -v a="$now" -v b="$start" -v r="$rss" -v l="${last:-0}" \
        'BEGIN { printf "%d %s %s\n", a - b, r, l }' >>"$out/memory.txt"
    sleep 2
done
wait "$pid"
code=$?
seconds=$(awk -v a="$(date +%s.%N)" -v b="$start" 'BEGIN { printf "%d", a - b }')

summary=$(tail -n 1 "$out/dumps.txt")
ran=$(echo "$summary" | sed -n 's/^frames=\([0-9]*\) exit=.*/\1/p')
echo "soak seed $seed: $summary in ${seconds%.*} s (exit status $code)"
# The states passed through (state 0 menu 1 playing 2 results 3 paused 5 ending; pages of the menu).
awk '/^frame=/ { split($2, s, "="); split($3, p, "="); st[s[2]]++; if (s[2] == 0) pg[p[2]]++ }
     END { printf "dumps per state:"; for (k in st) printf " %s:%d", k, st[k]; printf "\nmenu pages:";
           for (k in pg) printf " %s:%d", k, pg[k]; printf "\n" }' "$out/dumps.txt"
ls "$out/run/replay" | wc -l | xargs printf 'replay files written: %s\n'
# Memory: the first sample, the one at a tenth of the run (after warm-up), the last, and the highest.
awk -v total="$frames" 'NR == 1 { first = $2 } { last = $2; if ($2 > peak) peak = $2 }
     !warm && $3 >= total / 10 { warm = $2; warmFrame = $3 }
     END { printf "resident KiB: start %d, after warm-up (frame %d) %d, end %d, peak %d\n", first, warmFrame, warm, last, peak }' \
    "$out/memory.txt"

status=0
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' "$out/stderr.txt"; then
    echo "soak: sanitizer report, see $out/stderr.txt"
    grep -m 5 -E 'ERROR:|runtime error:' "$out/stderr.txt"
    status=1
fi
if [ "$code" -ne 0 ] || [ "${ran:-0}" -ne "$frames" ]; then
    echo "soak: the run ended early or failed (frames ${ran:-none} of $frames, exit status $code)"
    status=1
fi
exit $status
