#!/usr/bin/env bash
# The arrows between the game's modules, read from the #include lines of src/: one "from -> to" line
# per pair of modules (a module is a header with its source file, named by its path without the
# extension). With --check it prints only the arrows docs/ARCHITECTURE.md does not allow, the cycles
# between modules and the third-party includes outside src/platform/, and fails when there is one.
#
#   scripts/include-arrows.sh [--check] [SRC_DIR]
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
src=${1:-$(dirname "$0")/../src}
cd "$src"

# "file<TAB>include" for every quoted and every angled include of the game's sources.
find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | LC_ALL=C sort | while read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\(["<][^">]*[">]\).*/\1/p' "$file" |
        while read -r inc; do printf '%s\t%s\n' "$file" "$inc"; done
done | LC_ALL=C awk -F'\t' -v check=$check '
function module(path) { sub(/\.(h|cpp)$/, "", path); return path }
function folder(m) { return index(m, "/") ? substr(m, 1, index(m, "/") - 1) : m }
# Depth-first search for cycles; colour 1 = on the current path, 2 = done.
function visit(m,    i, t, k, path) {
    colour[m] = 1
    stack[++depth] = m
    for (i = 1; i <= outCount[m]; ++i) {
        t = out[m, i]
        if (colour[t] == 1) {
            path = t
            for (k = depth; k >= 1 && stack[k] != t; --k) path = stack[k] " -> " path
            path = t " -> " path
            print "cycle: " path
            bad = 1
        } else if (colour[t] == 0) {
            visit(t)
        }
    }
    --depth
    colour[m] = 2
}
BEGIN {
    # Lower layers first; a module may include its own folder and the folders below it.
    split("base platform input stage player scenery session menu app main", order, " ")
    rank["base"] = 0; rank["platform"] = 0
    for (i = 3; i <= 10; ++i) rank[order[i]] = i - 2
    # The two allowed upward arrows: the stage map owns its cat (and the play screen draws it with
    # its item bar), and the stage loads and draws the scenery layers.
    allowed["stage/stage_map", "player/cat"] = 1
    allowed["stage/stage_frame", "player/items"] = 1
    allowed["stage/stage_frame", "scenery/scenery_layers"] = 1
    allowed["stage/stage_loader", "scenery/scenery_layers"] = 1
    thirdParty = "^<(SDL|hidapi|zip\\.h|zipconf|sodium|fontconfig)"
}
{
    from = module($1)
    inc = $2
    if (substr(inc, 1, 1) == "<") {
        if (inc ~ thirdParty && folder(from) != "platform") {
            print "third-party include outside platform: " $1 " includes " inc
            bad = 1
        }
        next
    }
    to = module(substr(inc, 2, length(inc) - 2))
    if (to == from || seen[from, to]++) next
    # A folder'"'"'s local header is the inside of the modules that include it: it may name their
    # public headers without making a cycle of them.
    if (from ~ /_local$/ && folder(from) == folder(to)) next
    out[from, ++outCount[from]] = to
    nodes[from] = 1
    nodes[to] = 1
    ff = folder(from); tf = folder(to)
    ok = ff == tf || ((tf in rank) && (ff in rank) && rank[tf] < rank[ff]) || ((from, to) in allowed)
    if (!(ff in rank)) ok = 0
    if (!check) print from " -> " to (ok ? "" : "   (not allowed)")
    else if (!ok) { print "arrow not allowed: " from " -> " to; bad = 1 }
}
END {
    for (m in nodes) if (colour[m] == 0) visit(m)
    exit bad
}'
