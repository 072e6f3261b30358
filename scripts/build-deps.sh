#!/usr/bin/env bash
# Builds the libraries the game needs for another system from Debian's own source packages, into a
# prefix cached outside the clone, and prints that prefix. Usage: scripts/build-deps.sh TARGET
# (TARGET is a file of scripts/deps/, e.g. windows). The prefix is keyed by the source package
# versions and the target's recipe, so a second run with the same versions only prints it.
#
# The source entries are made from this machine's own apt entries (the same addresses, suites and
# components as deb-src) in a private apt folder inside the cache; the system's apt setup is not
# touched and nothing comes from anywhere else. The package lists there are refreshed when they are
# a week old, or with KORIN_DEPS_UPDATE=1.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
target=${1:-}
recipe=$here/deps/$target.sh
if [ -z "$target" ] || [ ! -f "$recipe" ]; then
    echo "usage: $0 TARGET   (targets: $(cd "$here/deps" && ls *.sh | sed 's/\.sh$//' | tr '\n' ' '))" >&2
    exit 2
fi
jobs=${KORIN_DEPS_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/korin-deps
apt_dir=$cache/apt
mkdir -p "$cache"

log() { echo "build-deps: $*" >&2; }

# --- private apt set-up: deb-src twins of the machine's own entries -------------------------------
apt_opts=(
    -o Dir::Etc::sourcelist="$apt_dir/sources.list"
    -o Dir::Etc::sourceparts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    -o APT::Sandbox::User=root
)
make_source_entries() {
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial"
    local out=$apt_dir/sources.list.d/korin-src.sources
    : >"$out"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # deb822: every stanza that has binary types becomes a source stanza with the same fields.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ {
                 n = split($0, lines, "\n"); s = ""
                 for (i = 1; i <= n; i++) {
                     if (lines[i] ~ /^#/) continue
                     if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
                     s = s lines[i] "\n"
                 }
                 printf "%s\n", s
             }' "$f" >>"$out"
    done
    # One-line entries: "deb [opts] URI suite components" becomes "deb-src ...".
    local lines=$apt_dir/sources.list
    : >"$lines"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$lines"
    done
    if ! grep -q . "$out" "$lines"; then
        log "no apt entries on this machine to make source entries from"
        exit 1
    fi
}
make_source_entries
stamp=$apt_dir/lists/updated
if [ "${KORIN_DEPS_UPDATE:-0}" = 1 ] || [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mtime +6)" ]; then
    log "reading the source package lists"
    apt-get "${apt_opts[@]}" -qq update >&2
    touch "$stamp"
fi

# The newest version of each source package first, then the older ones (a mirror may lack the newest).
versions_of() {
    apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null |
        awk -v p="$1" '/^Package:/ { ok = ($2 == p) } ok && /^Version:/ { print $2 }' |
        sort -u | sort -r -V
}

# --- the target's recipe: SOURCES (Debian source package names) and build_all -------------------
# shellcheck source=/dev/null
source "$recipe"

key_text="target=$target"$'\n'
declare -A candidates
for pkg in "${SOURCES[@]}"; do
    v=$(versions_of "$pkg" | tr '\n' ' ')
    if [ -z "$v" ]; then
        log "no source package $pkg in the apt entries"
        exit 1
    fi
    candidates[$pkg]=$v
    key_text+="$pkg ${v%% *}"$'\n'
done
key_text+=$(cat "$recipe" "$here/build-deps.sh")
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
prefix=$cache/$target-$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# One build of a target at a time; what an interrupted build left behind is removed.
exec 9>"$cache/$target.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
for old in "$cache/$target"-* "$cache/work-$target"-*; do
    [ -d "$old" ] && [ ! -f "$old/.complete" ] && rm -rf "$old"
done
work=$cache/work-$target-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix"
log "building ${SOURCES[*]} for $target into $prefix"
for pkg in "${SOURCES[@]}"; do
    got=
    for v in ${candidates[$pkg]}; do
        if (cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "$pkg=$v" >&2 2>/dev/null); then
            got=$v
            break
        fi
        log "$pkg $v could not be fetched; trying an older version"
    done
    if [ -z "$got" ]; then
        log "no version of $pkg could be fetched"
        exit 1
    fi
    dsc=$(ls "$work/${pkg}_${got#*:}.dsc")
    # apt has checked the files against the signed package lists; dpkg-source's own signature check
    # would only complain that this machine lacks the uploaders' keys.
    (cd "$work" && dpkg-source --no-check -x "$dsc" "src-$pkg" >>"$work/unpack.log" 2>&1) ||
        { tail -20 "$work/unpack.log" >&2; exit 1; }
    echo "$pkg $got" >>"$prefix/versions.txt"
done

export JOBS=$jobs WORK=$work PREFIX=$prefix
build_all
cp "$recipe" "$prefix/recipe.sh"
touch "$prefix/.complete"
rm -rf "$work"
log "done"
echo "$prefix"
