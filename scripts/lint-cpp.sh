#!/usr/bin/env bash
# The layout of every C++ file (clang-format), then clang-tidy over every C++ source of the
# project that the dev build compiles, with the checks of .clang-tidy; any finding fails.
# Needs the dev build's compile_commands.json.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[[ -f $build/compile_commands.json ]] || { echo "lint-cpp: $build/compile_commands.json missing; run cmake --preset dev" >&2; exit 1; }
command -v clang-tidy-16 >/dev/null || { echo "lint-cpp: clang-tidy-16 missing (make deps installs it)" >&2; exit 1; }
command -v clang-format-16 >/dev/null || { echo "lint-cpp: clang-format-16 missing (make deps installs it)" >&2; exit 1; }

# Every C++ file the repository holds is laid out as .clang-format says.
mapfile -t tracked < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc')
if ! printf '%s\n' "${tracked[@]}" | xargs clang-format-16 --dry-run --Werror 2>/dev/null; then
  echo "lint-cpp: files differ from .clang-format (run: git ls-files '*.cpp' '*.hpp' | xargs clang-format-16 -i):" >&2
  printf '%s\n' "${tracked[@]}" | xargs clang-format-16 --dry-run 2>&1 | grep -o '^[^:]*:' | sort -u | tr -d : >&2
  exit 1
fi
echo "lint-cpp: ${#tracked[@]} files formatted"

# The dev build is g++'s: clang reads its flags with C++23 under its own name, without g++'s
# warning options, and with the concepts level that libstdc++'s <expected> asks for (as the
# clang build of cmake/project.cmake does; undefined first, since a redefinition is an error
# here). Compiler warnings are the build's business.
# Asio's completion-token concepts stay off: with them, clang 16 takes Beast 1.81's friend
# declaration of async_teardown for ssl_stream and its definition (which adds a default
# argument) for two overloads, and every translation unit that reads WebSocket frames over TLS
# stops at an ambiguous call. Without the concepts the same code is checked; only the
# constraint on completion tokens goes.
args=(-p "$build" --quiet "--warnings-as-errors=*,-clang-diagnostic-*"
      --extra-arg=-std=c++2b --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error
      --extra-arg=-U__cpp_concepts --extra-arg=-D__cpp_concepts=202002L
      --extra-arg=-DBOOST_ASIO_DISABLE_CONCEPTS)

mapfile -t files < <(python3 -c '
import json, os, sys
root = os.getcwd()
for entry in json.load(open(sys.argv[1])):
    f = os.path.relpath(entry["file"], root)
    if f.endswith(".cpp") and not f.startswith(("build", "..")) and "/_deps/" not in f:
        print(f)' "$build/compile_commands.json" | sort -u)
echo "lint-cpp: ${#files[@]} files"
printf '%s\n' "${files[@]}" | xargs -P "${LINT_JOBS:-$(nproc)}" -n 4 clang-tidy-16 "${args[@]}" 2>/dev/null
echo "lint-cpp: clean"
