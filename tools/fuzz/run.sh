#!/usr/bin/env bash
# Runs every fuzz target of a folder for a bounded number of runs from a fixed seed, each on a
# copy of its seed inputs. A crash, a leak, a time-out, running out of memory or an undefined-
# behaviour report fails the whole run, after the sanitizer's report and the offending input
# (in hex, so that a CI log carries it) are printed.
#
#   run.sh <folder of *_fuzz programs> <seeds folder> [runs]
#
# FUZZ_TIMEOUT bounds one input (seconds, default 10), FUZZ_TOTAL_TIMEOUT one target's whole
# run (default 900).
set -uo pipefail

bin=$1
seeds=$2
runs=${3:-200000}
per_input=${FUZZ_TIMEOUT:-10}
per_target=${FUZZ_TOTAL_TIMEOUT:-900}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

shopt -s nullglob
targets=("$bin"/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $bin" >&2
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzz)
  if [ ! -d "$seeds/$name" ]; then
    echo "fuzz: $name: no seed inputs in $seeds/$name" >&2
    failed+=("$name")
    continue
  fi
  work=$(mktemp -d)
  mkdir "$work/corpus" "$work/found"
  cp -r "$seeds/$name/." "$work/corpus/"
  echo "fuzz: $name ($runs runs)"
  timeout "$per_target" "$target" -runs="$runs" -seed=1 -max_len=4096 -timeout="$per_input" \
    -print_final_stats=1 -artifact_prefix="$work/found/" "$work/corpus" >"$work/log" 2>&1
  status=$?
  found=("$work"/found/*)
  if [ "$status" -eq 0 ] && [ ${#found[@]} -eq 0 ]; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/log"
  else
    failed+=("$name")
    [ "$status" -eq 124 ] && echo "fuzz: $name ran longer than $per_target s"
    # The report without libFuzzer's progress lines.
    grep -v -E '^#[0-9]+' "$work/log" | tail -n 80
    for input in "${found[@]}"; do
      echo "fuzz: $name: input $(basename "$input") ($(stat -c %s "$input") bytes), hex:"
      od -An -tx1 -v "$input" | head -n 256
    done
    echo "fuzz: $name FAILED (exit status $status)"
  fi
  rm -rf "$work"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets passed"
