# The front doors. `make test` installs what is missing, builds, and runs every test.
SHELL := /bin/bash
FUZZ_RUNS ?= 200000

.PHONY: deps build test test-cpp test-ui test-asan fuzz bench soak clean

deps:
	bash scripts/deps.sh

build: deps
	cmake --preset dev
	cmake --build build

test: build
	ctest --test-dir build --output-on-failure -j$$(nproc) -LE soak
	@if [ -x scripts/test-ui.sh ] || [ -f scripts/test-ui.sh ]; then bash scripts/test-ui.sh; fi

# The core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j$$(nproc) -LE soak

# Every fuzz target for a fixed seed and a bounded number of runs, on a copy of its seeds.
fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz
	@set -e; for target in build-fuzz/tools/fuzz/*_fuzz; do \
	  name=$$(basename $$target _fuzz); work=$$(mktemp -d); \
	  cp -r tools/fuzz/seeds/$$name/. $$work/; \
	  echo "fuzz: $$name ($(FUZZ_RUNS) runs)"; \
	  timeout 900 $$target -runs=$(FUZZ_RUNS) -seed=1 -max_len=4096 -timeout=10 -print_final_stats=1 $$work 2>&1 | tail -n 3; \
	  rm -rf $$work; \
	done

bench: build
	@set -e; for b in build/bench/*_bench; do [ -x $$b ] && $$b; done; true

# The gateway's long run under seeded faults (a few minutes; QM_SOAK_SECONDS, QM_SOAK_SEED).
soak: build
	ctest --test-dir build --output-on-failure --verbose -L soak

clean:
	rm -rf build build-asan build-fuzz
