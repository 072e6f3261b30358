# The two set-up commands of the README: `make play` and `make check`.
.PHONY: play check build deps

deps:
	scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j$$(nproc)

play: build
	cd build && ./korin

check: build
	ctest --preset default
