#!/usr/bin/env bash
# The release runner reports a broken module as usrhost does: one that misuses a handle, one that
# writes past an array's end, and one that leaves the host's floating-point environment changed,
# each replaying the same session, each with status 3 and the words usrhost uses. Given usrhost
# too, the runner's status and words are compared with usrhost run's and validate's on the same
# modules.
#   runner_broken_test.sh RUNNER RUNNER_MODULES [USRHOST USRHOST_MODULES]
set -uo pipefail
runner=$1 runner_modules=$2 usrhost=${3:-} usrhost_modules=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }
printf '%s\n' "set Input=1" "cycle" "dump" >"$scratch/s.session"

check() {  # MODULE WORDS: the fault in words, as every host of the project words it
  local module=$1 words=$2 err rc
  err=$("$runner" run "$runner_modules/$module.usr" --session "$scratch/s.session" 2>&1 >/dev/null); rc=$?
  [[ $rc == 3 ]] || say "release_runner run $module: status $rc, expected 3 (misuse): $err"
  grep -Eq -- "$words" <<<"$err" || say "release_runner run $module does not say /$words/: $err"
  [[ -n $usrhost ]] || return 0
  local uerr urc misuse
  uerr=$("$usrhost" run "$usrhost_modules/$module.usr" --session "$scratch/s.session" 2>&1 >/dev/null); urc=$?
  [[ $urc == "$rc" ]] || say "$module: usrhost run exits $urc, release_runner run $rc"
  # usrhost's words after "misuse: ", without the entry point the runner names before them.
  misuse=$(sed -n 's/^usrhost: misuse: \(Process \)\{0,1\}//p' <<<"$uerr" | sed 's/ (and [0-9]* more)$//')
  [[ -n $misuse ]] && grep -Fq -- "$misuse" <<<"$err" || say "$module: usrhost says \"$misuse\", release_runner: $err"
  "$usrhost" validate "$usrhost_modules/$module.usr" --check run.determinism >"$scratch/validate" 2>&1
  grep -Fq -- "$misuse" "$scratch/validate" || say "$module: usrhost validate does not say \"$misuse\": $(cat "$scratch/validate")"
}

check broken_foreign_handle 'misused the host: GetValue with unknown handle 0x[0-9a-f]{8} in Process'
check broken_array_overrun 'misused the host: SetArrayElement\(4\) on "Array" of length 4'
check broken_leaves_mxcsr "left the host's floating-point environment changed: MXCSR 0x1f80 -> 0x9fc0 \(flush-to-zero/denormals-are-zero\)"

[[ $fail == 0 ]] && echo "release runner: a misused handle, a write past an array and a changed environment reported as usrhost reports them"
exit $fail
