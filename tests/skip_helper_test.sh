#!/usr/bin/env bash
# scripts/skip.sh and scripts/test_summary.py: a skip is one line and status 77, a required one a
# failure, an unknown name an error; the summary counts each preset and lists each skip once.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
skip() { bash "$here/scripts/skip.sh" "$@"; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0
check() {  # WHAT STATUS WANTED_STATUS OUTPUT WANTED_OUTPUT
  if [[ $2 == "$3" && $4 == "$5" ]]; then passed=$((passed + 1)); else
    failures=$((failures + 1)); echo "FAIL: $1: status $2 (expected $3), output [$4] (expected [$5])"
  fi
}
export VEK_SKIP_LOG=$scratch/log

unset VEK_REQUIRE
out=$(skip skip valgrind memcheck_x "valgrind is" "not installed" 2>&1); check "a skip" $? 77 "$out" \
  "SKIP (valgrind) memcheck_x: valgrind is not installed"
out=$(VEK_REQUIRE="cpu32 , valgrind" skip skip valgrind memcheck_x "not installed" 2>&1); check "a required skip" $? 1 \
  "$out" "FAIL (valgrind) memcheck_x: required by VEK_REQUIRE but not installed"
out=$(VEK_REQUIRE=all skip part traps cli "the traps cases" 2>&1); check "all" $? 1 "$out" \
  "FAIL (traps) cli: required by VEK_REQUIRE but the traps cases"
out=$(VEK_REQUIRE=cpu32 skip part traps cli "$(printf 'two\tparts\nof it\n')" 2>&1); check "a part" $? 0 "$out" \
  "SKIP (traps) cli: two parts of it"
out=$(VEK_REQUIRE=cpu32,bogus skip skip avx t "no AVX" 2>&1); check "an unknown name at a skip" $? 2 "$out" \
  'VEK_REQUIRE: no capability "bogus" (the capabilities: cpu32, compat, traps, valgrind, xmllint, wine-cli, leaks, avx; or all)'
out=$(VEK_REQUIRE=cpu-32 skip check-require 2>&1); check "check-require" $? 2 "${out%% (*}" 'VEK_REQUIRE: no capability "cpu-32"'
out=$(VEK_REQUIRE=", cpu32,all" skip check-require 2>&1); check "check-require of good names" $? 0 "$out" ""
out=$(skip skip avx2 t "a typo" 2>&1); check "an unknown capability" $? 2 "$out" \
  'skip.sh: no capability "avx2" in scripts/capabilities.txt'
check "the log" 0 0 "$(cat "$VEK_SKIP_LOG")" "$(printf 'valgrind\tmemcheck_x\tvalgrind is not installed\ntraps\tcli\ttwo parts of it')"

# The summary: counts from ctest's JUnit report, each skip once per preset, a failed preset said.
cat >"$scratch/a.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="5" failures="0" disabled="0" skipped="2" hostname="" time="1"></testsuite>
XML
echo "built and passed in 3 s" >"$scratch/a.result"
printf 'cpu32\tm\twhy\ncpu32\tm\twhy\n' >"$scratch/a.skips"
printf 'cpu32\tm\twhy\n' >"$scratch/b.skips"
echo "FAILED while building" >"$scratch/b.result"
out=$(python3 "$here/scripts/test_summary.py" "$scratch" a b 2>&1)
check "the summary" $? 0 "$out" "=== summary ===
a: 3 passed, 0 failed, 2 skipped; built and passed in 3 s
b: no test ran; FAILED while building
total: 3 passed, 0 failed, 2 skipped
skipped here, and why:
  a                  cpu32     m: why
  b                  cpu32     m: why"

echo "$passed passed, $failures failed"
[[ $failures == 0 ]]
