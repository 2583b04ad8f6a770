#!/usr/bin/env bash
# usrhost against what breaks a tool from outside its own code: damaged module files, modules whose
# entry points pop their own arguments, and interruptions. Each ends with a documented status and
# one-line reasons; none ends the tool by a signal or leaves a process or a temporary file behind.
#   cli_faults_test.sh BUILD_DIR [EMULATOR...]   (EMULATOR is e.g. wine)
set -uo pipefail
build=$(cd "$1" && pwd); shift
emulator=("$@")
tool="$build/tools/usrhost/usrhost"
[ -x "$tool.exe" ] && tool="$tool.exe"
modules="$build/modules"
broken="$build/broken"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0 passed=0

usrhost() { "${emulator[@]}" "$tool" "$@"; }
fail() {
  failures=$((failures + 1))
  echo "FAIL: $1"
  [ -s "$scratch/stderr" ] && sed 's/^/      stderr: /' "$scratch/stderr" | head -3
}

# ends STATUSES TEXT COMMAND...: the command ends with one of the statuses (so never by a signal);
# when it fails, every line on stderr starts "usrhost: ", an input error (2) in exactly one line,
# and TEXT (when given) is among them.
ends() {
  local allowed=$1 text=$2; shift 2
  "$@" >/dev/null 2>"$scratch/stderr" </dev/null
  local status=$? lines
  lines=$(tr -d '\r' <"$scratch/stderr" | grep -v '^usrhost: warning: ' | grep -c .)
  if [[ " $allowed " != *" $status "* ]]; then
    fail "$* ended with status $status, expected one of: $allowed"
  elif [ "$status" != 0 ] && tr -d '\r' <"$scratch/stderr" | grep -q -v '^usrhost: '; then
    fail "$* printed a line that is not the tool's"
  elif [ "$status" = 2 ] && [ "$lines" != 1 ]; then
    fail "$* printed $lines lines for one input error"
  elif [ -n "$text" ] && ! grep -qF -- "$text" "$scratch/stderr"; then
    fail "$* did not say '$text'"
  else
    passed=$((passed + 1))
    return 0
  fi
  return 1
}

# Damaged copies of each plug-in: cut at even steps through the file, and a few bytes overwritten
# in the headers at either end (where the loaders read). Any copy may happen to load, or to load
# with a fault a module call then shows (0, 3); none may crash the tool. Each emulated start is
# slow, so wine gets fewer copies.
cuts=50 overwrites=50
[ ${#emulator[@]} -gt 0 ] && cuts=12 overwrites=12
RANDOM=24
bytes() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((RANDOM % 256)) $((RANDOM % 256)) $((RANDOM % 256)) $((RANDOM % 256)); }
for plugin in "$modules"/Vek_Random.usr "$modules"/Vek_Random_Array.usr; do
  size=$(stat -c %s "$plugin")
  copy="$scratch/damaged.usr"
  for ((k = 0; k < cuts; ++k)); do
    cut=$((k == 0 ? 8192 : size * k / cuts))
    head -c "$cut" "$plugin" >"$copy"
    ends "2" "cannot load" usrhost info "$copy" || echo "      (cut to $cut bytes)"
  done
  for ((k = 0; k < overwrites; ++k)); do
    cp "$plugin" "$copy"
    if ((k % 2 == 0)); then at=$((RANDOM % 512)); else at=$((size - 1 - RANDOM % 2048)); fi
    # shellcheck disable=SC2059
    printf "$(bytes)" | dd of="$copy" bs=1 seek="$at" conv=notrunc status=none
    ends "0 2 3" "" usrhost info "$copy" || echo "      (4 bytes overwritten at $at)"
  done
  # Seen to load, then crash at the tool's exit in a destructor its cut relocations left unrelocated
  # (the first segment's file size shortened): the copy unloads it too, so the tool refuses it.
  cp "$plugin" "$copy"
  printf '\x52\x34\x21\x56' | dd of="$copy" bs=1 seek=65 conv=notrunc status=none
  ends "0 2 3" "" usrhost info "$copy" || echo "      (4 fixed bytes overwritten at 65)"
  # Seen to crash wine's own loader, which then started a debugger that never ended (a section's
  # flags overwritten): the copy that loads the file first takes the crash.
  if [ "$(head -c 2 "$plugin")" = MZ ]; then
    pe=$(od -An -tu4 -j60 -N4 "$plugin" | tr -d ' ')
    optional=$(od -An -tu2 -j$((pe + 20)) -N2 "$plugin" | tr -d ' ')
    cp "$plugin" "$copy"
    printf '\xe7\x8b\x0b\x04' | dd of="$copy" bs=1 seek=$((pe + 24 + optional + 5 * 40 + 37)) conv=notrunc status=none
    ends "0 2 3" "" usrhost info "$copy" || echo "      (the sixth section's flags overwritten)"
  fi
  # The other commands load the same way.
  head -c 8192 "$plugin" >"$copy"
  ends 2 "cannot load" usrhost run "$copy"
  ends 2 "cannot load" usrhost validate "$copy"
done

# Start-up code that faults as the loader runs it: the copy that loads the file first ends (Linux),
# or the loader fails the load (Windows); each command says it cannot load the file, in one line.
for command in info run validate; do
  ends 2 "cannot load" usrhost "$command" "$broken/broken_crashes_on_load.usr"
done

# Entry points that pop their own arguments (stdcall): the stand-in keeps its stack, names the entry
# point and what was expected; info and run report misuse, validate fails the check.
pops="$broken/broken_callee_pops.usr"
ends 3 "usrhost: misuse: GetModuleInfo popped 12 bytes of its own arguments (stdcall?); entry points are cdecl: the caller pops the arguments" \
  usrhost info "$pops"
ends 3 "GetModuleInfo popped 12 bytes" usrhost run "$pops" -s Input=1
"${emulator[@]}" "$tool" validate "$pops" --seed 1 >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
if [ "$status" != 1 ] || ! grep -q "FAIL.*abi.calling-convention" "$scratch/stdout" ||
   ! grep -q "GetModuleInfo popped 12 bytes" "$scratch/stdout"; then
  fail "validate of a stdcall module: status $status, expected 1 with abi.calling-convention failed"
else
  passed=$((passed + 1))
fi

# An interrupted validate (SIGINT, SIGTERM, SIGHUP) ends its check's child and removes the child's
# result file, writes no report, and ends by the signal: 130, 143 or 129 to the shell. Linux only:
# a console's Ctrl-C has no such command line.
interrupt() {
  local signal=$1 want=$2 tmp="$scratch/tmp-$1" report="$scratch/report-$1.json" child="" status
  mkdir -p "$tmp"
  TMPDIR="$tmp" "$tool" validate "$modules/Vek_Random_Array.usr" --level 3 --seed 1 --json "$report" \
    >/dev/null 2>&1 </dev/null &
  local pid=$!
  for ((i = 0; i < 600; ++i)); do
    child=$(pgrep -P "$pid" -f 'validate.*--child' | head -1)
    [ -n "$child" ] && compgen -G "$tmp/usrhost-*.result" >/dev/null && break
    sleep 0.1
  done
  if [ -z "$child" ]; then
    kill -KILL "$pid"
    fail "validate started no check within 60 s"
    return
  fi
  kill -"$signal" "$pid"
  { wait "$pid"; } 2>/dev/null
  status=$?
  for ((i = 0; i < 50 && $(ps -o pid= -p "$child" | grep -c .) > 0; ++i)); do sleep 0.1; done
  if [ "$status" != "$want" ]; then
    fail "validate ended with status $status on SIG$signal, expected $want"
  elif ps -o pid= -p "$child" >/dev/null; then
    kill -KILL "$child"
    fail "validate's child $child outlived SIG$signal"
  elif [ -n "$(ls -A "$tmp")" ]; then
    fail "SIG$signal left $(ls "$tmp")"
  elif [ -e "$report" ]; then
    fail "SIG$signal left a partial report"
  else
    passed=$((passed + 1))
  fi
}
if [ ${#emulator[@]} -eq 0 ]; then
  interrupt INT 130
  interrupt TERM 143
  interrupt HUP 129
fi

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
