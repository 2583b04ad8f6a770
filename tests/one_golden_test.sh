#!/usr/bin/env bash
# usrhost compare and release_runner check read and replay golden files with the same code: a
# session that sets a List by its choice's text is recorded, then passes both; a changed bit, a
# golden file of another module and a choice the List lacks fail both, with the same status and
# the same words.
#   one_golden_test.sh USRHOST RUNNER MODULES_DIR GOLDEN_DIR
set -uo pipefail
usrhost=$1 runner=$2 modules=$3 golden=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

# both STATUS PATTERN: usrhost compare and release_runner check of $scratch/g end with STATUS, and
# the message of each matches PATTERN.
both() {
  local status=$1 pattern=$2 out rc
  out=$("$usrhost" compare "$modules/Vek_Random_Array.usr" "$scratch/g/Vek_Random_Array.golden.json" 2>&1); rc=$?
  [[ $rc == "$status" ]] || say "usrhost compare exited $rc, expected $status: $out"
  grep -Eq -- "$pattern" <<<"$out" || say "usrhost compare does not say /$pattern/: $out"
  out=$("$runner" check "$modules" --golden "$scratch/g" --fp-env default 2>&1); rc=$?
  [[ $rc == "$status" ]] || say "release_runner check exited $rc, expected $status: $out"
  grep -Eq -- "$pattern" <<<"$out" || say "release_runner check does not say /$pattern/: $out"
}

mkdir "$scratch/g"
cp "$golden/Vek_Random.golden.json" "$scratch/g/"
printf '%s\n' "set Mode=Update on Click" "set Array Size=8" "press Calculate Array" "dump" \
  "set Mode=automatic update   # any case" "set Octaves=2.5" "dump" >"$scratch/choice.session"
"$usrhost" record "$modules/Vek_Random_Array.usr" "$scratch/choice.session" -o "$scratch/g/Vek_Random_Array.golden.json" ||
  say "record of a session with a choice's text failed"
both 0 "identical: 1 sessions|same bits"

# One bit of the second dump's "Integer Out" changed: both name the same place.
python3 - "$scratch/g/Vek_Random_Array.golden.json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
values = doc["sessions"][0]["dumps"][1]["Integer Out"]
values[3] = "%08x" % (int(values[3], 16) ^ 1)
json.dump(doc, open(sys.argv[1], "w"))
PY
both 1 'dump 2, "Integer Out" element 3: expected'

sed 's/"module": *"Vek Random Array"/"module": "Vek Random"/' "$golden/Vek_Random_Array.golden.json" >"$scratch/g/Vek_Random_Array.golden.json"
both 2 'a golden file of "Vek Random", not of "Vek Random Array"'

sed 's/"set Mode=1"/"set Mode=Sometimes"/' "$golden/Vek_Random_Array.golden.json" >"$scratch/g/Vek_Random_Array.golden.json"
both 2 '"Mode" has no choice "Sometimes"; its choices: "Automatic Update" \(0\), "Update on Click" \(1\)'

[[ $fail == 0 ]] && echo "one golden comparison: usrhost compare and release_runner check agree on choices, differences and the module"
exit $fail
