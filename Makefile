# The front doors. `make test` installs what is missing, builds, and runs every test.
SHELL := /bin/bash
FUZZ_RUNS ?= 200000

.PHONY: deps build install package test test-cpp test-ui test-asan test-tsan lint lint-cpp lint-ui fuzz bench soak clean run

deps:
	bash scripts/deps.sh

build: deps
	cmake --preset dev
	cmake --build build

# The application, its launcher entry, icons and AppStream file under PREFIX (default
# /usr/local), staged under DESTDIR when set: make install DESTDIR=/tmp/stage PREFIX=/usr
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The Debian package (build/qm-desktop_<version>_<arch>.deb), installing under /usr.
package: build
	cd build && cpack --config CPackConfig.cmake

test: build
	ctest --test-dir build --output-on-failure -j$$(nproc) -LE soak
	bash scripts/test-ui.sh

# ESLint and Prettier over the web interface (CI runs it as part of scripts/test-ui.sh).
lint-ui:
	bash scripts/lint-ui.sh

# The core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j$$(nproc) -LE soak

# The runtime, gateway and command tests under ThreadSanitizer (the tsan preset builds only
# those). The suppressions name only frames inside Asio that the sanitizer cannot follow,
# each commented in the file.
test-tsan: deps
	cmake --preset tsan
	cmake --build build-tsan
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/cmake/tsan-suppressions.txt" \
	  ctest --test-dir build-tsan --output-on-failure -j$$(nproc) -LE soak

# clang-tidy over the core (scripts/lint-cpp.sh) and the interface's linters.
lint: lint-cpp lint-ui

lint-cpp: build
	bash scripts/lint-cpp.sh build

# Every fuzz target for a fixed seed and a bounded number of runs, on a copy of its seeds;
# a crash, leak, time-out or undefined behaviour fails (tools/fuzz/run.sh), which the loop's
# own test checks first.
fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz
	bash tools/fuzz/selftest/loop_test.sh build-fuzz/tools/fuzz/selftest
	bash tools/fuzz/run.sh build-fuzz/tools/fuzz tools/fuzz/seeds $(FUZZ_RUNS)

# The application against a local test server with the demo workspace; the server stops
# when the application ends.
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset); run it from a desktop session"; exit 1; fi
	@set -e; out=$$(mktemp); \
	build/tools/testserver/qm-testserver --demo > $$out & server=$$!; \
	trap 'kill $$server 2>/dev/null; wait $$server 2>/dev/null; rm -f $$out' EXIT; \
	for i in $$(seq 50); do [ -s $$out ] && [ $$(wc -l < $$out) -ge 2 ] && break; sleep 0.1; done; \
	address=$$(head -n 1 $$out); \
	echo "test server: $$address"; sed -n 2p $$out; \
	build/apps/desktop/qm-desktop --server "$$address"

bench: build
	@set -e; for b in build/bench/*_bench; do [ -x $$b ] && $$b; done; true

# The gateway's long run under seeded faults (a few minutes; QM_SOAK_SECONDS, QM_SOAK_SEED).
soak: build
	ctest --test-dir build --output-on-failure --verbose -L soak

clean:
	rm -rf build build-asan build-tsan build-fuzz
