# The front doors. `make test` installs what is missing, builds, and runs every test.
SHELL := /bin/bash
FUZZ_RUNS ?= 200000

.PHONY: deps build test test-cpp test-ui test-asan fuzz bench clean

deps:
	bash scripts/deps.sh

build: deps
	cmake --preset dev
	cmake --build build

test: build
	ctest --test-dir build --output-on-failure -j$$(nproc)
	@if [ -x scripts/test-ui.sh ] || [ -f scripts/test-ui.sh ]; then bash scripts/test-ui.sh; fi

# The core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j$$(nproc)

# Every fuzz target for a fixed seed and a bounded number of runs, on a copy of its seeds;
# a crash, leak, time-out or undefined behaviour fails (tools/fuzz/run.sh), which the loop's
# own test checks first.
fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz
	bash tools/fuzz/selftest/loop_test.sh build-fuzz/tools/fuzz/selftest
	bash tools/fuzz/run.sh build-fuzz/tools/fuzz tools/fuzz/seeds $(FUZZ_RUNS)

bench: build
	@set -e; for b in build/bench/*_bench; do [ -x $$b ] && $$b; done; true

clean:
	rm -rf build build-asan build-fuzz
