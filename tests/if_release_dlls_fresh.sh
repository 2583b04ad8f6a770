#!/usr/bin/env bash
# Runs a command on the Windows DLLs of a windows-x86 build only where that proves something:
# skipped where this machine runs no 32-bit code in a 64-bit process (the runner says why), and a
# failure where the DLLs are missing or older than their sources, which a pass would not show.
# (The test does not build them itself: the windows-x86 build is another preset's tree, which
# scripts/test.sh builds before the native one.)
#   if_release_dlls_fresh.sh TEST RUNNER WINDOWS_BUILD_DIR TARGET... -- COMMAND...
set -uo pipefail
here=$(dirname "$0")
test=$1 runner=$2 build=$3
shift 3
targets=()
while [[ $# -gt 0 && $1 != -- ]]; do targets+=("$1"); shift; done
shift
probe=$("$runner" probe 2>&1)
case $? in
  0) ;;
  77) exec bash "$here/../scripts/skip.sh" skip compat "$test" "${probe#release_runner: }" ;;
  *) echo "FAIL: $test: $runner probe: $probe"; exit 1 ;;
esac
rebuild="cmake --preset windows-x86 && cmake --build --preset windows-x86"
if [[ ! -f $build/build.ninja ]]; then
  echo "FAIL: $test: no windows-x86 build in $build, and this machine could run its DLLs: $rebuild"
  exit 1
fi
# ninja's dry run knows every source, header and flag each DLL is built from.
if ! work=$(ninja -C "$build" -n "${targets[@]}" 2>&1); then
  echo "FAIL: $test: cannot tell whether the DLLs in $build are up to date: $(tail -1 <<<"$work")"
  exit 1
fi
if ! grep -q '^ninja: no work to do' <<<"$work"; then
  echo "FAIL: $test: the DLLs in $build are older than their sources ($(grep -c '^\[' <<<"$work") build steps" \
       "to do for ${targets[*]}): $rebuild"
  exit 1
fi
exec "$@"
