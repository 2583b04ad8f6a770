#!/usr/bin/env bash
# tests/if_release_dlls_fresh.sh on a stand-in runner and a one-rule ninja build: it skips where
# the runner cannot run 32-bit code, fails on DLLs missing or older than their sources, and runs the
# command on fresh ones.
set -uo pipefail
fresh=$(cd "$(dirname "$0")" && pwd)/if_release_dlls_fresh.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0
expect() {  # WHAT STATUS TEXT COMMAND...
  local what=$1 want=$2 text=$3 out status
  shift 3
  out=$("$@" 2>&1); status=$?
  if [[ $status == "$want" && $out == *"$text"* ]]; then passed=$((passed + 1)); else
    failures=$((failures + 1)); echo "FAIL: $what: status $status (expected $want): $out"
  fi
}
printf '#!/bin/sh\necho "release_runner: no compatibility mode here"\nexit 77\n' >"$scratch/cannot"
printf '#!/bin/sh\necho "32-bit code runs in this process"\n' >"$scratch/can"
chmod +x "$scratch/cannot" "$scratch/can"
build=$scratch/windows-x86
mkdir -p "$build"
echo source >"$scratch/source.c"
cat >"$build/build.ninja" <<NINJA
rule copy
  command = cp \$in \$out
build dll.usr: copy $scratch/source.c
build Dll: phony dll.usr
NINJA
unset VEK_REQUIRE VEK_SKIP_LOG

expect "no compatibility mode" 77 "SKIP (compat) t: no compatibility mode here" \
  bash "$fresh" t "$scratch/cannot" "$scratch/nowhere" Dll -- echo ran
expect "no build" 1 "no windows-x86 build in $scratch/nowhere" bash "$fresh" t "$scratch/can" "$scratch/nowhere" Dll -- echo ran
expect "never built" 1 "older than their sources (1 build steps to do for Dll)" \
  bash "$fresh" t "$scratch/can" "$build" Dll -- echo ran
ninja -C "$build" Dll >/dev/null
expect "fresh" 0 "ran" bash "$fresh" t "$scratch/can" "$build" Dll -- echo ran
touch -d '+1 minute' "$scratch/source.c"
expect "a source changed" 1 "are older than their sources" bash "$fresh" t "$scratch/can" "$build" Dll -- echo ran
expect "an unknown target" 1 "cannot tell whether" bash "$fresh" t "$scratch/can" "$build" Nothing -- echo ran

echo "$passed passed, $failures failed"
[[ $failures == 0 ]]
