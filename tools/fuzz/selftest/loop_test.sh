#!/usr/bin/env bash
# Test of the fuzz loop (run.sh): a target that crashes, leaks, reports undefined behaviour or
# hangs must fail the loop, and the report must carry the sanitizer's finding and the input in
# hex; the same target doing nothing wrong must pass.
#
#   loop_test.sh <folder holding fault_fuzz>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
input_hex=$(od -An -tx1 -v "$here/seeds/fault/input" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
problems=0

check() {
  local fault=$1 want_status=$2 want_text=$3 out status
  out=$(QM_FUZZ_FAULT=$fault FUZZ_TIMEOUT=2 FUZZ_TOTAL_TIMEOUT=120 bash "$here/../run.sh" "$bin" "$here/seeds" 20 2>&1)
  status=$?
  local ok=1
  if [ "$want_status" = fail ]; then
    [ "$status" -ne 0 ] || ok=0
    grep -q -F -- "$input_hex" <<<"$out" || ok=0
  else
    [ "$status" -eq 0 ] || ok=0
  fi
  grep -q -F -- "$want_text" <<<"$out" || ok=0
  if [ "$ok" -eq 1 ]; then
    echo "fuzz loop test: ${fault:-no fault}: ok"
  else
    echo "fuzz loop test: ${fault:-no fault}: expected the loop to $want_status with \"$want_text\" (status $status)"
    echo "$out" | tail -n 40
    problems=$((problems + 1))
  fi
}

check "" pass "all 1 targets passed"
check crash fail "AddressSanitizer: heap-buffer-overflow"
check leak fail "LeakSanitizer: detected memory leaks"
check ubsan fail "runtime error: signed integer overflow"
check timeout fail "ALARM: working on the last Unit"

if [ "$problems" -gt 0 ]; then
  echo "fuzz loop test: $problems cases failed" >&2
  exit 1
fi
