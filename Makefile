# The set-up commands of the README: `make play`, `make check`, and `make test` for the quick tests.
.PHONY: play check test build deps

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j$$(nproc)

play: build
	cd build && ./korin

# The game's parts on their own, the include rules and the format check: a minute or less.
test: build
	ctest --preset default -L unit -j$$(nproc)

# Every test of the default build, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang), with a short run of each fuzz target and a short soak.
# The sanitizer build takes the default build's asset archive.
check: build
	ctest --preset default -j$$(nproc)
	cmake --preset asan
	cmake --build --preset asan -j$$(nproc)
	ctest --preset asan -j$$(nproc)
