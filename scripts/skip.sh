#!/usr/bin/env bash
# The one way a shell test, a CMake test entry or scripts/test.sh says that it could not prove
# something on this machine, naming the capability it lacks (scripts/capabilities.txt) and why.
# tests/skip.hpp is its twin for GoogleTest.
#   skip.sh skip CAPABILITY TEST REASON...  one line "SKIP (CAPABILITY) TEST: REASON", status 77
#   skip.sh part CAPABILITY TEST REASON...  the same line for a part of TEST left out, status 0
#   skip.sh check-require                   status 2, with one line, where VEK_REQUIRE names no capability
# Where VEK_REQUIRE (all, or a comma list of capabilities) requires CAPABILITY, skip and part print
# "FAIL (CAPABILITY) TEST: required by VEK_REQUIRE but REASON" instead and exit 1. A skip is also
# appended as one line "CAPABILITY<TAB>TEST<TAB>REASON" to the file VEK_SKIP_LOG names, if any.
set -euo pipefail
capabilities=$(sed -n 's/^\([a-z0-9-]\+\) .*/\1/p' "$(dirname "$0")/capabilities.txt")

known() { grep -qxF -- "$1" <<<"$capabilities"; }

# The names VEK_REQUIRE gives, one a line, spaces around the commas dropped.
required_names() { tr ',' '\n' <<<"${VEK_REQUIRE:-}" | tr -d ' \t' | grep -v '^$' || true; }

check_require() {
  local name
  for name in $(required_names); do
    if [[ $name != all ]] && ! known "$name"; then
      echo "VEK_REQUIRE: no capability \"$name\" (the capabilities: $(paste -sd, <<<"$capabilities" | sed 's/,/, /g'); or all)" >&2
      return 2
    fi
  done
}

required() { grep -qxE -- "all|$1" <<<"$(required_names)"; }

report() {  # skip|part CAPABILITY TEST REASON...
  local kind=$1 capability=$2 test=$3 reason
  shift 3
  # One line whatever the reason holds.
  reason=$(tr '\t\r\n' '   ' <<<"$*" | sed 's/ *$//')
  known "$capability" || { echo "skip.sh: no capability \"$capability\" in scripts/capabilities.txt" >&2; exit 2; }
  check_require || exit 2
  if required "$capability"; then
    echo "FAIL ($capability) $test: required by VEK_REQUIRE but $reason"
    exit 1
  fi
  echo "SKIP ($capability) $test: $reason"
  if [[ -n ${VEK_SKIP_LOG:-} ]]; then
    printf '%s\t%s\t%s\n' "$capability" "$test" "$reason" >>"$VEK_SKIP_LOG"
  fi
  [[ $kind == part ]] && exit 0
  exit 77
}

case ${1:-} in
  skip | part)
    [[ $# -ge 4 ]] || { echo "usage: skip.sh $1 CAPABILITY TEST REASON..." >&2; exit 2; }
    report "$@" ;;
  check-require) check_require ;;
  *) echo "usage: skip.sh skip|part CAPABILITY TEST REASON... | skip.sh check-require" >&2; exit 2 ;;
esac
