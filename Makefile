# Thin wrapper over CMake: every target first makes sure the machine has what
# the project needs (scripts/setup), then builds.
BUILD ?= build
CMAKE_FLAGS ?=
# make install PREFIX=/usr DESTDIR=/tmp/root
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup configure build run run-station test bench install package clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

run: build
	@scripts/run

# The station's window over four simulated cables, radios put on one after another.
run-station: build
	@scripts/run --station

# The tests run side by side, one per core: each has its own cluster, bus and folders.
TEST_JOBS ?= $(shell nproc)

test: build
	@cd $(BUILD) && ctest --output-on-failure --timeout 600 --parallel $(TEST_JOBS)

bench: build
	@scripts/bench $(BUILD)

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	@cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
