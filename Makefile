# The front doors. `make test` installs what is missing, builds, and runs every test.
SHELL := /bin/bash
FUZZ_RUNS ?= 200000

.PHONY: deps build test test-cpp test-ui test-asan test-tsan lint lint-cpp lint-ui fuzz bench clean

deps:
	bash scripts/deps.sh

build: deps
	cmake --preset dev
	cmake --build build

test: build
	ctest --test-dir build --output-on-failure -j$$(nproc)
	bash scripts/test-ui.sh

# The core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j$$(nproc)

# The runtime, gateway and command tests under ThreadSanitizer (the tsan preset builds only
# those). The suppressions name only frames inside Asio that the sanitizer cannot follow,
# each commented in the file.
test-tsan: deps
	cmake --preset tsan
	cmake --build build-tsan
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/cmake/tsan-suppressions.txt" \
	  ctest --test-dir build-tsan --output-on-failure -j$$(nproc)

# clang-tidy over the core (scripts/lint-cpp.sh) and the interface's linters.
lint: lint-cpp lint-ui

lint-cpp: build
	bash scripts/lint-cpp.sh build

lint-ui:
	@echo "lint-ui: scripts/lint-ui.sh is not in this tree yet (the interface's linters come with it)"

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
	rm -rf build build-asan build-tsan build-fuzz
