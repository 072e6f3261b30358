# The two set-up commands of the README: `make play` and `make check`.
.PHONY: play check build deps

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j$$(nproc)

play: build
	cd build && ./korin

# Every test of the default build, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), with a short run of each fuzz target and a short soak.
# The sanitizer build takes the default build's asset archive.
check: build
	ctest --preset default -j$$(nproc)
	cmake --preset asan
	cmake --build --preset asan -j$$(nproc)
	ctest --preset asan -j$$(nproc)
