#!/usr/bin/env bash
# usrhost's options as a user types them: cycles, plot sweeps and compared values, numbers, seeds,
# session comments and the parser's messages say what the documentation says.
#   cli_options_test.sh BUILD_DIR [EMULATOR...]   (run from anywhere; EMULATOR is e.g. wine)
set -uo pipefail
build=$(cd "$1" && pwd); shift
emulator=("$@")
tool="$build/tools/usrhost/usrhost"
[ -x "$tool.exe" ] && tool="$tool.exe"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0
out="$scratch/stdout" err="$scratch/stderr"

usrhost() { "${emulator[@]}" "$tool" "$@"; }
fail() { failures=$((failures + 1)); echo "FAIL: $*"; sed 's/^/      stderr: /' "$err" | head -3; }

# expect STATUS "TEXT" COMMAND...: the exit status and TEXT in stdout or stderr; an error (2) is
# one "usrhost: " line on stderr besides warnings.
expect() {
  local want=$1 text=$2; shift 2
  "$@" >"$out" 2>"$err" </dev/null
  local status=$? lines
  lines=$(tr -d '\r' <"$err" | grep -v '^usrhost: warning: ' | grep -c .)
  if [ "$status" != "$want" ]; then
    fail "$* : exit status $status, expected $want"
  elif [ "$want" = 2 ] && { [ "$lines" != 1 ] || ! grep -q '^usrhost: ' "$err"; }; then
    fail "$* : $lines lines on stderr, expected one 'usrhost: ' line"
  elif [ -n "$text" ] && ! grep -qF -- "$text" "$out" "$err"; then
    fail "$* : no '$text' in the output"
  else
    passed=$((passed + 1))
  fi
}
# no_warning COMMAND...: succeeds without a word on stderr.
no_warning() {
  expect 0 "" "$@"
  [ -s "$err" ] && fail "$* : warned"
}
# same_output A-ARGS -- B-ARGS: both commands succeed and print the same bytes.
same_output() {
  local a=() b=()
  while [ "$1" != -- ]; do a+=("$1"); shift; done
  shift; b=("$@")
  usrhost "${a[@]}" >"$scratch/a" 2>/dev/null </dev/null && usrhost "${b[@]}" >"$scratch/b" 2>/dev/null </dev/null &&
    cmp -s "$scratch/a" "$scratch/b" && { passed=$((passed + 1)); return; }
  fail "'${a[*]}' and '${b[*]}' differ"
}

cd "$build/modules" || exit 1

# -c 0 and "cycle 0" both run no cycle: the output keeps its declared default.
printf 'set Input=3\ncycle 0\ndump\n' >"$scratch/zero.session"
expect 0 "0.50000000" usrhost run Vek_Random.usr -s Input=3 -c 0
expect 0 "0.50000000" usrhost run Vek_Random.usr --session "$scratch/zero.session"
usrhost record Vek_Random.usr "$scratch/zero.session" -o "$scratch/zero.json" 2>/dev/null
grep -q '"Output": "3f000000"' "$scratch/zero.json" || fail "record of cycle 0 is not the default 0.5"
expect 0 "0.76807380" usrhost run Vek_Random.usr -s Input=3 -c 1

# -s with --session: the settings are the state the session starts from, and it may change them.
printf 'cycle\ndump\n' >"$scratch/cycle.session"
printf 'set Input=1\ncycle\ndump\n' >"$scratch/one.session"
expect 0 "0.76807380" usrhost run Vek_Random.usr --session "$scratch/cycle.session" -s Input=3
expect 0 "0.01123032" usrhost run Vek_Random.usr --session "$scratch/one.session" -s Input=3

# Trailing comments wherever a session line is read; errors still name the line; '#' inside a word
# is part of it; record keeps the action without its comment.
printf '# Input three\nset Input=3   # the cell\ncycle 2   # two\ndump\t# snapshot\n' >"$scratch/comments.session"
expect 0 "0.76807380" usrhost run Vek_Random.usr --session "$scratch/comments.session"
usrhost record Vek_Random.usr "$scratch/comments.session" -o "$scratch/comments.json" 2>/dev/null
grep -q '"cycle 2"' "$scratch/comments.json" || fail "record stored an action with its comment"
expect 0 "identical" usrhost compare Vek_Random.usr "$scratch/comments.json"
printf 'cycle 2 # fine\nset Osc#2=1   # no such caption\n' >"$scratch/hash.session"
expect 2 "hash.session:2: no parameter \"Osc#2\"" usrhost run Vek_Random.usr --session "$scratch/hash.session"

# plot sweeps the array module: one curve per array output, one point per step, for element 0
# or the one --element names.
expect 0 "" usrhost plot Vek_Random_Array.usr --sweep Offset=0:1:0.5 -o "$scratch/array.svg"
[ "$(grep -c '<polyline fill="none"' "$scratch/array.svg")" = 2 ] || fail "an array sweep does not draw two curves"
grep -q 'element 0' "$scratch/array.svg" || fail "an array sweep does not say which element it draws"
expect 0 "" usrhost plot Vek_Random_Array.usr --sweep "Array Size=1:16:1" --element 15 -o "$scratch/size.svg"
grep -q 'element 15' "$scratch/size.svg" || fail "--element 15 is not the element drawn"
expect 2 "no array is longer than element 20" usrhost plot Vek_Random_Array.usr --sweep "Array Size=1:16:1" --element 20 -o "$scratch/x.svg"
expect 2 "--element" usrhost plot Vek_Random_Array.usr --element 2 -o "$scratch/x.svg"

# --vary of the swept parameter, swept by name or by plot's own choice.
expect 2 "is the swept parameter" usrhost plot Vek_Random.usr --vary Input=1,2 -o "$scratch/x.svg"
[ -e "$scratch/x.svg" ] && fail "a refused plot wrote its file"
# A comma between digits warns only where one value was surely meant.
no_warning usrhost plot Vek_Random.usr --vary "Fade=0,1" -o "$scratch/v.svg"
no_warning usrhost plot Vek_Random.usr --vary "Offset=0,5" -o "$scratch/v.svg"
expect 0 "for the one value 0.5" usrhost plot Vek_Random.usr --vary "Fade=0,5" -o "$scratch/v.svg"

# Numbers: one rule. No hex, no NaN where a finite number is needed, octal-looking counts are
# decimal, overflow of single precision said plainly.
for bad in "run Vek_Random.usr -s Input=0x10" "run Vek_Random.usr -c 0x10" "run Vek_Random.usr -c 2.5" \
           "run Vek_Random.usr --sweep Input=0:inf:1" "run Vek_Random.usr -s Input=1e400" \
           "validate Vek_Random.usr --timeout nan" "bench Vek_Random.usr --seconds nan" \
           "validate Vek_Random.usr --level 0x1" "plot Vek_Random.usr --vary Fade=0x1 -o $scratch/x.svg"; do
  # shellcheck disable=SC2086
  expect 2 "" usrhost $bad
done
expect 2 "hex is not read" usrhost run Vek_Random.usr -s Input=0x10
expect 2 "not a finite number" usrhost validate Vek_Random.usr --timeout nan
printf 'cycle 0x10\n' >"$scratch/hex.session"
expect 2 "hex.session:1: cycle takes a whole count" usrhost run Vek_Random.usr --session "$scratch/hex.session"
same_output run Vek_Random.usr -s Input=3 -c 010 -- run Vek_Random.usr -s Input=3 -c 10
same_output run Vek_Random.usr -s Input=3 -c 1e1 -- run Vek_Random.usr -s Input=3 -c 10
expect 0 "1e+39 overflows single precision" usrhost run Vek_Random.usr -s Input=1e39
expect 0 "nan" usrhost run Vek_Random.usr -s "Output Min=nan"

# Seeds: whenever the table is not that of the number typed, the warning names the seed used and
# why, and that seed is the one the module uses.
# seed_is TYPED SEED WHY [SAME]: SAME, a number that arrives as SEED (default SEED itself).
seed_is() {
  local typed=$1 seed=$2 why=$3 same=${4:-$2}
  expect 0 "builds the table of seed $seed: " usrhost run Vek_Random.usr -s Input=3.5 -s "Random Seed=$typed"
  grep -qF -- "$why" "$err" || fail "seed $typed: no '$why'"
  same_output run Vek_Random.usr -s Input=3.5 -s "Random Seed=$typed" -- run Vek_Random.usr -s Input=3.5 -s "Random Seed=$same"
}
seed_is 1e20 0 "too large"
seed_is -1e30 0 "too large"
seed_is 3e38 0 "too large"
seed_is 4294967296 0 "wrapped modulo 2^32"
seed_is 4311744512 16777216 "wrapped modulo 2^32"
seed_is -1.5 4294967295 "wrapped modulo 2^32" -1
seed_is 42.9 42 "fractions are cut off"
seed_is 2147483647 2147483648 "arrives as 2147483648"
no_warning usrhost run Vek_Random.usr -s "Random Seed=4357"

# A List's value that is none of its choices, and what Vek Random Array does with it.
expect 0 "is not one of its choices" usrhost run Vek_Random_Array.usr -s Mode=5 -s "Array Size=2"
grep -q 'arrays are filled only when "Calculate Array" is pressed' "$err" || fail "Mode=5: the module's behaviour not said"
expect 0 "to 0: \"Automatic Update\"" usrhost run Vek_Random_Array.usr -s Mode=0.5 -s "Array Size=2"
no_warning usrhost run Vek_Random_Array.usr -s Mode=1 -s "Array Size=2"

# The parser's messages: one wording, in order, with suggestions where they mean something.
expect 2 "no option --frmat for run; did you mean --format?" usrhost run Vek_Random.usr --frmat csv
expect 2 "--format is given 2 times; it takes one value" usrhost run Vek_Random.usr -f csv -f json
expect 2 "--format: \"jsn\" is not one of table, csv, json; did you mean json?" usrhost run Vek_Random.usr -f jsn
expect 2 "--format needs a value" usrhost run Vek_Random.usr -f
expect 2 "--version is usrhost's own option" usrhost run --version
expect 2 "no option -s for info; run and plot take it (see usrhost info --help)" usrhost info Vek_Random.usr -s Input=3
grep -q 'did you mean' "$err" && fail "a short option got a one-letter suggestion"
expect 2 "run needs FILE, the .usr file (see usrhost run --help)" usrhost run
expect 2 "info takes no argument \"extra\"" usrhost info Vek_Random.usr extra
expect 2 "usrhost needs a command: info, run" usrhost
expect 2 "did you mean traps?" usrhost run Vek_Random.usr --fp-env trap
expect 2 "did you mean fuzz.hostile" usrhost validate Vek_Random.usr --check fuzz.hostil
expect 0 "Usage: usrhost help" usrhost help help
expect 0 "" usrhost --help
grep -q '^  help ' "$out" || fail "--help does not list help"

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
