#!/usr/bin/env bash
# scripts/demo reading its steps, on a tree of its own with made-up steps: a step of the
# benchmarks' programs is listed and run only with a build configured with them (named without
# one, it is refused as such); a value of step_when or a step_ setting it does not know stops it,
# naming the file.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/demo/steps"
cp "$here/../demo" "$tree/scripts/demo"
failures=0
check() {
  if eval "$2"; then echo "ok $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
step() { printf '%s\nstep_run() { :; }\n' "$2" >"$tree/demo/steps/$1.sh"; }

step 010-plain 'step_title="Plain"; step_targets=(a)'
step 020-window 'step_title="Window"; step_when=no-display; step_targets=(b)'
step 030-look 'step_title="Look"; step_when=benchmarks; step_targets=(look)'

out=$("$tree/scripts/demo" --list 2>&1)
rc=$?
check "--list without a build" '[ "$rc" -eq 0 ] && grep -q "^010 plain *Plain$" <<<"$out" && grep -q "^020 window" <<<"$out"'
check "a step of the benchmarks is not listed without them" '! grep -q look <<<"$out"'
out=$("$tree/scripts/demo" look 2>&1)
rc=$?
check "named, it is refused as built with the benchmarks" '[ "$rc" -eq 2 ] && grep -q "built with the benchmarks" <<<"$out"'
out=$("$tree/scripts/demo" 030 2>&1)
check "by number too" 'grep -q "built with the benchmarks" <<<"$out"'
out=$("$tree/scripts/demo" loo 2>&1)
check "a name of no step is no step" '[[ "$out" == *"no step \"loo\""* ]]'

mkdir -p "$tree/build"
printf 'IXO_BUILD_TESTS:BOOL=OFF\nIXO_BUILD_BENCHMARKS:BOOL=OFF\n' >"$tree/build/CMakeCache.txt"
out=$("$tree/scripts/demo" --list 2>&1)
check "nor with a build configured without them" '! grep -q look <<<"$out"'
printf 'IXO_BUILD_TESTS:BOOL=ON\nIXO_BUILD_BENCHMARKS:BOOL=ON\n' >"$tree/build/CMakeCache.txt"
out=$("$tree/scripts/demo" --list 2>&1)
check "with them it is listed, and says so" 'grep -q "^030 look *Look (its program is built with the benchmarks)$" <<<"$out"'

# Mistakes in a step file stop the driver before anything runs.
for bad in 'step_when=nodisplay' 'step_when=Display' 'step_wen=display' 'step_target=(a)'; do
  step 040-bad "step_title=\"Bad\"; $bad; step_targets=()"
  out=$("$tree/scripts/demo" --list 2>&1)
  rc=$?
  check "$bad is refused" '[ "$rc" -eq 2 ] && grep -q "demo/steps/040-bad.sh" <<<"$out"'
  out=$("$tree/scripts/demo" plain 2>&1)
  rc=$?
  check "$bad stops a run of another step" '[ "$rc" -eq 2 ]'
done
step 040-bad 'step_title="Bad"; step_when=Display; step_targets=()'
out=$("$tree/scripts/demo" --list 2>&1)
check "the value refused is named" 'grep -q "step_when=\"Display\"" <<<"$out"'

echo "$failures failed checks"
[ "$failures" -eq 0 ]
