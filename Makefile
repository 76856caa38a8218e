# The front doors. `make test` installs what is missing, builds, and runs every test.
SHELL := /bin/bash
FUZZ_RUNS ?= 200000

.PHONY: deps build test test-cpp test-ui lint-ui test-asan fuzz bench clean

deps:
	bash scripts/deps.sh

build: deps
	cmake --preset dev
	cmake --build build

test: build
	ctest --test-dir build --output-on-failure -j$$(nproc)
	@if [ -x scripts/test-ui.sh ] || [ -f scripts/test-ui.sh ]; then bash scripts/test-ui.sh; fi

# ESLint and Prettier over the web interface (CI runs it as part of scripts/test-ui.sh).
lint-ui:
	bash scripts/lint-ui.sh

# The core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j$$(nproc)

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

clean:
	rm -rf build build-asan build-fuzz
