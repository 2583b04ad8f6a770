#!/usr/bin/env bash
# usrhost's files and streams: what every command writes, byte for byte and line end for line end;
# write errors; output names that would destroy an input; replaced files; golden files that prove
# nothing; JSON errors; XML that parses whatever the text; standard input.
#   cli_files_test.sh BUILD_DIR [EMULATOR...]   (EMULATOR is e.g. wine)
set -uo pipefail
build=$(cd "$1" && pwd); shift
emulator=("$@")
tool="$build/tools/usrhost/usrhost"
[ -x "$tool.exe" ] && tool="$tool.exe"
golden="$(cd "$(dirname "$0")" && pwd)/golden/Vek_Random.golden.json"
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
native=$([ ${#emulator[@]} = 0 ] && echo 1)
failures=0 passed=0
out="$scratch/out" err="$scratch/err"

usrhost() { "${emulator[@]}" "$tool" "$@"; }
fail() { failures=$((failures + 1)); echo "FAIL: $*"; sed 's/^/      stderr: /' "$err" 2>/dev/null | head -3; }
ok() { passed=$((passed + 1)); }

# tool STATUS COMMAND...: runs the tool (stdin from $stdin_file, else nothing) into $out and $err
# and checks its exit status; for an error (2) also one "usrhost: " line on stderr.
stdin_file=/dev/null
tool_exits() {
  local want=$1; shift
  usrhost "$@" >"$out" 2>"$err" <"$stdin_file"
  local status=$?
  if [ "$status" != "$want" ]; then fail "$* exited $status, expected $want"; return 1; fi
  if [ "$want" = 2 ] && [ "$(grep -v '^usrhost: warning: ' "$err" | grep -c .)$(head -c 8 "$err")" != "1usrhost:" ]; then
    fail "$*: expected one 'usrhost: ' line on stderr"; return 1
  fi
  ok
}
# says TEXT: the last command's output or error holds TEXT.
says() { if grep -qF -- "$1" "$out" "$err"; then ok; else fail "no '$1' in the output"; fi; }
well_formed_xml() {
  if [ -z "$(command -v xmllint)" ]; then ok; return; fi
  if xmllint --noout "$1" 2>"$scratch/xmllint"; then ok; else fail "$2 is not well-formed XML: $(head -1 "$scratch/xmllint")"; fi
}

cd "$build/modules" || exit 1
printf 'set Input=3\ncycle\ndump\n' >"$scratch/three.session"

# Line ends: LF alone in everything written, on every stream, on every system; CSV is CRLF.
# lf_only NAME FILE
lf_only() {
  if [ -s "$2" ] && ! grep -q $'\r' "$2"; then ok; else fail "$1: empty, or a CR in its bytes: $(head -c 60 "$2" | od -An -c | head -2)"; fi
}
declare -a outputs=(
  "info|info Vek_Random.usr"
  "run|run Vek_Random.usr -s Input=3"
  "run json|run Vek_Random.usr -f json"
  "plot|plot Vek_Random.usr --sweep Input=0:1:0.5 -o -"
  "record|record Vek_Random.usr $scratch/three.session -o -"
  "compare|compare Vek_Random.usr $golden"
  "validate|validate Vek_Random.usr --check info.versions --seed 1"
  "validate --json|validate Vek_Random.usr --check info.versions --seed 1 --json -"
  "validate --junit|validate Vek_Random.usr --check info.versions --seed 1 --junit -"
  "validate --list|validate --list"
  "bench|bench Vek_Random.usr --seconds 0.01"
  "--help|--help"
  "--version|--version"
  "help run|help run"
)
for entry in "${outputs[@]}"; do
  name=${entry%%|*}
  # shellcheck disable=SC2086
  usrhost ${entry#*|} >"$out" 2>"$err" </dev/null
  lf_only "$name" "$out"
  [ -s "$err" ] && lf_only "$name, standard error" "$err"
  case $name in plot | "validate --junit") well_formed_xml "$out" "$name" ;; esac
done
usrhost run Vek_Random.usr -s Octave=1 >"$out" 2>"$err"
lf_only "an error on standard error" "$err"
usrhost run Vek_Random.usr -s Octaves=40 >"$out" 2>"$err"
lf_only "a warning on standard error" "$err"
usrhost run Vek_Random.usr --sweep Input=0:1:0.5 -f csv -o "$scratch/lines.csv" >"$out" 2>"$err"
usrhost run Vek_Random.usr --sweep Input=0:1:0.5 -f csv >"$out" 2>"$err"
for f in "$scratch/lines.csv" "$out"; do
  if [ "$(grep -c $'\r$' "$f")" = 4 ] && [ "$(grep -c '' "$f")" = 4 ]; then ok; else fail "CSV $f: not four CRLF lines"; fi
done

# Write errors on standard output: one line, status 2, in every command.
if [ -w /dev/full ]; then
  for command in "info Vek_Random.usr" "run Vek_Random.usr" "plot Vek_Random.usr -o -" \
                 "record Vek_Random.usr $scratch/three.session -o -" "compare Vek_Random.usr $golden" \
                 "validate Vek_Random.usr -q --check info.versions" "validate --list" \
                 "bench Vek_Random.usr --seconds 0.01" "--help" "--version"; do
    # shellcheck disable=SC2086
    usrhost $command >/dev/full 2>"$err" </dev/null
    status=$?
    if [ "$status" = 2 ] && [ "$(cat "$err")" = "usrhost: cannot write to standard output" ]; then ok; else
      fail "$command > /dev/full: status $status"
    fi
  done
fi

# Golden files must name every output of the module, and hold something to compare.
python3 - "$golden" "$scratch" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
def variant(name, change):
    d = json.loads(json.dumps(doc)); change(d); json.dump(d, open(f"{sys.argv[2]}/{name}.json", "w"))
variant("emptied", lambda d: d["sessions"][0]["dumps"].__setitem__(0, {}))
variant("bogus", lambda d: d["sessions"][0]["dumps"][0].__setitem__("Bogus", "00000000"))
variant("no-dumps", lambda d: [s.__setitem__("dumps", []) for s in d["sessions"]])
PY
first=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["sessions"][0]["name"])' "$golden")
tool_exits 2 compare Vek_Random.usr "$scratch/emptied.json" && says "emptied.json: $first, dump 1, \"Output\": missing"
tool_exits 2 compare Vek_Random.usr "$scratch/bogus.json" && says "bogus.json: $first, dump 1, \"Bogus\": not an output"
tool_exits 2 compare Vek_Random.usr "$scratch/no-dumps.json" && says "no values to compare"
grep -q identical "$out" && fail "a golden file without values was called identical"

# An output never overwrites the command's input, by whatever name; two outputs never share one.
# refused FILE TEXT COMMAND...: status 2 naming TEXT, FILE keeps its bytes (else it is put back, so
# that one failure does not spoil the checks after it).
refused() {
  local file=$1 text=$2; shift 2
  cp "$file" "$scratch/before"
  tool_exits 2 "$@" && says "$text"
  if cmp -s "$file" "$scratch/before"; then ok; else fail "$* changed $file"; cp "$scratch/before" "$file"; fi
}
cp Vek_Random.usr Vek_Random_Array.usr "$scratch/"
cp "$scratch/three.session" "$scratch/keep.session"
cd "$scratch" || exit 1
refused keep.session "name of its own" run Vek_Random.usr --session keep.session -o keep.session
refused keep.session "name of its own" run Vek_Random.usr --session keep.session -o ./keep.session
refused keep.session "name of its own" plot Vek_Random.usr --session keep.session -o keep.session
refused Vek_Random.usr "is the module" validate Vek_Random.usr --level 2 --json Vek_Random.usr
grep -q passed "$out" && fail "validate ran its checks before refusing its output"
refused Vek_Random.usr "is the module" run Vek_Random.usr -o ./Vek_Random.usr
refused Vek_Random.usr "is the module" validate Vek_Random.usr --save-failing Vek_Random.usr
tool_exits 2 validate Vek_Random.usr --json r.out --junit r.out && says "are the same file"
tool_exits 2 validate Vek_Random.usr --json r.json --junit ./r.json && says "are the same file"
tool_exits 2 validate Vek_Random.usr --json - --junit - && says "cannot both be standard output"
if [ -n "$native" ]; then
  ln -s keep.session link.session && ln keep.session hard.session
  refused keep.session "name of its own" run Vek_Random.usr --session keep.session -o link.session
  refused keep.session "name of its own" run Vek_Random.usr --session hard.session -o keep.session
  rm -f hard.session
  ln -sf Vek_Random.usr module-link.usr
  refused Vek_Random.usr "is the module" validate module-link.usr --json Vek_Random.usr
fi

# Empty names, and the one rule for extensions: that of what is written, .txt, or none.
for command in "run Vek_Random.usr -o" "plot Vek_Random.usr -o" "record Vek_Random.usr keep.session -o" \
               "validate Vek_Random.usr --json" "run Vek_Random.usr --session" "info"; do
  # shellcheck disable=SC2086
  tool_exits 2 $command "" && says "an empty path names no file"
done
tool_exits 0 plot Vek_Random.usr -o picture && { grep -q '<svg' picture && ok || fail "plot -o picture wrote no SVG"; }
tool_exits 2 plot Vek_Random.usr -o picture.png && says "plot writes SVG; name the file .svg"
tool_exits 2 run Vek_Random.usr -f csv -o values.json && says "name the file .csv"
tool_exits 2 run Vek_Random.usr -o values.csv && says "name the file .txt"
tool_exits 2 validate Vek_Random.usr --check info.versions --junit report.json && says "name the file .xml"
tool_exits 0 record Vek_Random.usr keep.session -o golden.TXT
tool_exits 0 run Vek_Random.usr -f json -o values.JSON

# A replaced file keeps its mode; one with other hard links is refused, both names unchanged.
if [ -n "$native" ]; then
  printf 'old\n' >private.txt && chmod 600 private.txt
  tool_exits 0 run Vek_Random.usr -o private.txt
  [ "$(stat -c %a private.txt)" = 600 ] && ok || fail "run -o replaced a 600 file as $(stat -c %a private.txt)"
  ln private.txt other-name.txt
  refused private.txt "hard links" run Vek_Random.usr -o private.txt
  rm -f other-name.txt
  # A writable file in a folder that takes no new file: the folder is the reason. (As root every
  # folder is writable: as nobody, where that works.)
  if [ "$(id -u)" = 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    mkdir -p locked && printf 'old\n' >locked/f.txt && chmod 755 "$scratch" && chown -R 65534 locked && chmod 555 locked
    if setpriv --reuid=65534 --regid=65534 --clear-groups "$tool" run Vek_Random.usr -o locked/f.txt >"$out" 2>"$err"; then
      fail "a writable file in a read-only folder was replaced"
    else
      says "the folder locked is not writable"
    fi
  fi
fi

# JSON errors: line and column, and a short excerpt in which nothing unprintable reaches the terminal.
printf '{"module": tru}' >p.json
tool_exits 2 compare Vek_Random.usr p.json && says "p.json:1:15: not JSON: invalid literal near '{\"module\": tru}'"
printf '[ oops ]' >p.json
tool_exits 2 compare Vek_Random.usr p.json && says "p.json:1:3: not JSON: invalid literal near '[ oops ]'"
printf '\xff\xfe\x01\x1b[2J garbage \x80' >p.json
tool_exits 2 compare Vek_Random.usr p.json && says '\xFF\xFE\x01\x1B[2J'
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x80-\xff]' "$err" && fail "unprintable bytes of a broken file reached stderr"

# Bytes that are no UTF-8 still make well-formed XML.
tool_exits 0 plot Vek_Random.usr --title $'bad\xff title \xc3' -o bad.svg && well_formed_xml bad.svg "plot --title with bad UTF-8"
if [ -n "$native" ]; then
  cp Vek_Random.usr $'bad\xff.usr'
  tool_exits 0 validate $'bad\xff.usr' --check info.versions --junit bad.xml && well_formed_xml bad.xml "JUnit of a bad file name"
fi
if [ -e "$build/broken/broken_nan_output.usr" ]; then
  tool_exits 1 validate "$build/broken/broken_nan_output.usr" --check run.finite-outputs --seed 1 --junit failing.xml &&
    well_formed_xml failing.xml "JUnit with a failure"
fi
tool_exits 0 plot Vek_Random_Array.usr --side-by-side --vary "Fade=0,1" -o panels.svg && well_formed_xml panels.svg "side-by-side plot"

# - is standard input wherever a session or golden file is read.
stdin_file=keep.session
tool_exits 0 run Vek_Random.usr --session - && says "0.76807380"
if tool_exits 0 record Vek_Random.usr - -o -; then
  python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$out" && ok || fail "record - -o - wrote no JSON"
fi
cp "$out" from-stdin.json
tool_exits 2 record Vek_Random.usr - - -o - && says "read once"
stdin_file=$golden
tool_exits 0 compare Vek_Random.usr - --fp-env all && says "identical"
[ "$(grep -c identical "$out")" -gt 1 ] && ok || fail "compare - --fp-env all compared once only"
stdin_file=from-stdin.json
tool_exits 0 compare Vek_Random.usr - && says "identical"
printf 'set Input=3\nstep\n' >typo.session
stdin_file=typo.session
tool_exits 2 run Vek_Random.usr --session - && says "standard input:2:"
stdin_file=/dev/null

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
