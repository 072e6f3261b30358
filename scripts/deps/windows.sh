# Recipe of scripts/build-deps.sh for 64-bit Windows, with Debian's MinGW-w64 (posix thread model).
# The SDL libraries are DLLs beside the game (the usual way, so a player can swap SDL); FreeType,
# zlib, libzip, libsodium and hidapi are linked in statically. Each library is built with only what
# the game uses: PNG through stb_image, MP3 through dr_mp3, Ogg through stb_vorbis.
# Sourced by build-deps.sh, which sets WORK (the unpacked sources, src-PACKAGE), PREFIX and JOBS.

SOURCES=(zlib freetype libzip libsodium hidapi libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf)

host=x86_64-w64-mingw32

# run LOG COMMAND...: the command's output goes to WORK/LOG.log, shown in part when it fails.
run() {
    local name=$1
    shift
    "$@" >>"$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; log "$name failed: $*"; return 1; }
}

cmake_build() { # cmake_build PACKAGE [cache options...]
    local pkg=$1
    shift
    run "$pkg" cmake -S "$WORK/src-$pkg" -B "$WORK/build-$pkg" -G "Unix Makefiles" \
        -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64-x86_64.cmake" \
        -DKORIN_DEPS_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@"
    run "$pkg" cmake --build "$WORK/build-$pkg" -j"$JOBS"
    run "$pkg" cmake --install "$WORK/build-$pkg"
}

# A static library's users need its private link flags and, on Windows, the define that turns off
# dllimport: pkg-config's plain query then gives the whole set.
make_pc_static() { # make_pc_static FILE.pc [define]
    local pc=$PREFIX/lib/pkgconfig/$1
    local private
    private=$(sed -n 's/^Libs.private:[[:space:]]*//p' "$pc")
    sed -i -e '/^Libs.private:/d' -e "s|^Libs:.*|& $private|" "$pc"
    [ -n "${2:-}" ] && sed -i "s|^Cflags:.*|& -D$2|" "$pc"
    return 0
}

build_all() {
    export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH=
    mkdir -p "$PREFIX/licences"

    log "zlib"
    (cd "$WORK/src-zlib" && CHOST=$host run zlib ./configure --static --prefix="$PREFIX" &&
        run zlib make -j"$JOBS" install)

    log "FreeType"
    cmake_build freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

    log "libzip"
    cmake_build libzip -DBUILD_SHARED_LIBS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF \
        -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOC=OFF -DZLIB_ROOT="$PREFIX"
    make_pc_static libzip.pc ZIP_STATIC

    log "libsodium"
    (cd "$WORK/src-libsodium" && run libsodium autoreconf -fi && run libsodium ./configure --host=$host --prefix="$PREFIX" --disable-shared \
        --enable-static --disable-ssp && run libsodium make -j"$JOBS" install)
    make_pc_static libsodium.pc SODIUM_STATIC

    log "hidapi"
    cmake_build hidapi -DBUILD_SHARED_LIBS=OFF -DHIDAPI_WITH_TESTS=OFF -DHIDAPI_BUILD_HIDTEST=OFF
    make_pc_static hidapi.pc

    log "SDL2"
    cmake_build libsdl2 -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF

    log "SDL2_image"
    cmake_build libsdl2-image -DBUILD_SHARED_LIBS=ON -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
        -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
        -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_DEPS_SHARED=OFF

    log "SDL2_mixer"
    cmake_build libsdl2-mixer -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
        -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
        -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
        -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_DEPS_SHARED=OFF

    log "SDL2_ttf"
    cmake_build libsdl2-ttf -DBUILD_SHARED_LIBS=ON -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
        -DSDL2TTF_HARFBUZZ=OFF

    # Every bundled or linked-in library's licence, as its Debian package records it, and the
    # compiler's runtime pieces that end up in the program.
    local pkg
    for pkg in "${SOURCES[@]}"; do
        cp "$WORK/src-$pkg/debian/copyright" "$PREFIX/licences/$pkg.txt"
    done
}
