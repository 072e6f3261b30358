# The set-up commands of the README: `make play`, `make check`, and `make test` for the quick tests.
.PHONY: play check test build deps windows web serve-web

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j$$(nproc)

play: build
	cd build && ./korin

# korin-windows-x64.zip in build-win/: the libraries for Windows from Debian's source packages
# (cached, so only the first run builds them), then the game cross-compiled with MinGW-w64. It takes
# the default build's asset archive.
windows: build
	cmake --preset windows-cross -DKORIN_DEPS_PREFIX="$$(scripts/build-deps.sh windows)"
	cmake --build --preset windows-cross -j$$(nproc)
	cmake --build --preset windows-cross --target korin_windows_zip

# korin-web/ in build-web/: the page's folder of static files. The libraries are built with
# emscripten from Debian's source packages (cached, as for Windows); it takes the default build's
# asset archive.
web: build
	cmake --preset web -DKORIN_DEPS_PREFIX="$$(scripts/build-deps.sh web)"
	cmake --build --preset web -j$$(nproc)

# The page on this machine only, at http://127.0.0.1:8000/korin.html
serve-web: web
	python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/korin-web

# The game's parts on their own, the include rules and the format check: a minute or less.
test: build
	ctest --preset default -L unit -j$$(nproc)

# Every test of the default build (with the Windows build, which the tests run under Wine, and the
# browser build, which they run in headless Chromium), then the whole suite again under
# AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), with a short run of each fuzz target and a short soak.
# The sanitizer build takes the default build's asset archive.
check: build windows web
	ctest --preset default -j$$(nproc)
	cmake --preset asan
	cmake --build --preset asan -j$$(nproc)
	ctest --preset asan -j$$(nproc)
