#!/usr/bin/env bash
# Fails when a committed C or C++ source differs from what clang-format makes of it with the
# committed .clang-format, and names the files.
#
#   scripts/check-format.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
command -v clang-format >/dev/null || { echo "clang-format is not installed" >&2; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
else
    mapfile -t files < <(find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort)
fi

# clang-format names each file that would change in its warnings ("file:line:col: error: ...").
bad=$(printf '%s\0' "${files[@]}" | { xargs -0 -n 16 -P 4 clang-format --dry-run -Werror 2>&1 || true; } |
    sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
[ -z "$bad" ] && exit 0
while read -r f; do echo "not formatted: $f (clang-format -i $f)"; done <<<"$bad"
exit 1
