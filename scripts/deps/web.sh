# Recipe of scripts/build-deps.sh for the browser, with Debian's emscripten. Everything is a static
# library linked into the page's one .wasm, built without threads (a page gets them only under
# cross-origin isolation, which most hosts do not give). Each library is built with only what the
# game uses: PNG through stb_image, MP3 through dr_mp3, Ogg through stb_vorbis. Emscripten's own
# "ports" (-sUSE_SDL=2 and the like) are never asked for: they would come from the internet.
# Sourced by build-deps.sh, which sets WORK (the unpacked sources, src-PACKAGE), PREFIX and JOBS.

SOURCES=(zlib freetype libzip libsodium libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf)

# run LOG COMMAND...: the command's output goes to WORK/LOG.log, shown in part when it fails.
run() {
    local name=$1
    shift
    "$@" >>"$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; log "$name failed: $*"; return 1; }
}

cmake_build() { # cmake_build PACKAGE [cache options...]
    local pkg=$1
    shift
    run "$pkg" emcmake cmake -S "$WORK/src-$pkg" -B "$WORK/build-$pkg" -G "Unix Makefiles" \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -DBUILD_SHARED_LIBS=OFF "$@"
    run "$pkg" cmake --build "$WORK/build-$pkg" -j"$JOBS"
    run "$pkg" cmake --install "$WORK/build-$pkg"
}

# A static library's users need its private link flags: pkg-config's plain query then gives them.
make_pc_static() { # make_pc_static FILE.pc
    local pc=$PREFIX/lib/pkgconfig/$1
    local private
    private=$(sed -n 's/^Libs.private:[[:space:]]*//p' "$pc")
    sed -i -e '/^Libs.private:/d' -e "s|^Libs:.*|& $private|" "$pc"
}

build_all() {
    command -v emcc >/dev/null || { log "emcc not found (Debian package emscripten)"; return 1; }
    # emcc's optimiser needs acorn, which Debian keeps in /usr/share/nodejs (node-acorn): a Node.js not
    # from Debian does not look there.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH=
    mkdir -p "$PREFIX/licences"

    log "zlib"
    (cd "$WORK/src-zlib" && CHOST= CC=emcc AR=emar RANLIB=emranlib CFLAGS=-O2 \
        run zlib emconfigure ./configure --static --prefix="$PREFIX" && run zlib emmake make -j"$JOBS" install)

    # With zlib, FreeType's gzip module takes the zlib above instead of carrying its own copy, whose
    # symbols would clash with it in the one program.
    log "FreeType"
    cmake_build freetype -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$PREFIX" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
        -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON

    # CMake's type size check cannot read emscripten's output; wasm32 has a 64-bit off_t.
    log "libzip"
    cmake_build libzip -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
        -DZLIB_ROOT="$PREFIX" -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a" \
        -DHAVE_SIZEOF_OFF_T=TRUE -DSIZEOF_OFF_T=8 -DHAVE_SIZEOF_SIZE_T=TRUE -DSIZEOF_SIZE_T=4
    make_pc_static libzip.pc

    log "libsodium"
    (cd "$WORK/src-libsodium" && run libsodium autoreconf -fi &&
        run libsodium emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$PREFIX" \
            --disable-shared --enable-static --disable-ssp --disable-asm --disable-pie --without-pthreads \
            CFLAGS=-O2 &&
        run libsodium emmake make -j"$JOBS" install)

    log "SDL2"
    cmake_build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF

    log "SDL2_image"
    cmake_build libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON \
        -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
        -DSDL2IMAGE_DEPS_SHARED=OFF

    log "SDL2_mixer"
    cmake_build libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_MP3=ON \
        -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF \
        -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_DEPS_SHARED=OFF

    log "SDL2_ttf"
    cmake_build libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF

    local lib
    for lib in SDL2_image SDL2_mixer SDL2_ttf; do
        [ -f "$PREFIX/lib/pkgconfig/$lib.pc" ] && make_pc_static $lib.pc
    done

    # Emscripten's cache is Debian's frozen one; a ports folder there would mean something was fetched.
    local ports
    ports=$(em-config CACHE 2>/dev/null)/ports
    if [ -d "$ports" ]; then
        log "emscripten ports found in $ports: this build must not use them"
        return 1
    fi

    local pkg
    for pkg in "${SOURCES[@]}"; do
        cp "$WORK/src-$pkg/debian/copyright" "$PREFIX/licences/$pkg.txt"
    done
}
