#!/usr/bin/env bash
# valgrind memcheck on whole runs of the program: a normal pass, the two
# refusals and failures in the middle of a line. No run may touch memory it
# must not, and no memory may be lost. At a failure the run ends where it
# stands, so the queue of the line being processed and the strings (the line
# and the typed name) are still held: those blocks, and only those, are
# allowed to be reachable at the exit.
#
# The failures in the middle of a line are found, as the fault-injection
# suite finds its calls, from the run itself: every system call and every
# allocation of the normal pass is failed in turn without valgrind, and each
# one whose failure comes after the pass began (its message is the last
# text on standard output) is run again under valgrind.
source "$(dirname "$0")/../lib.sh"
need_tool valgrind valgrind
need_gtest
cmake -S . -B build-faults -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMTAIL_BUILD_TESTS=ON \
  -DNUMTAIL_BUILD_BENCH=OFF >/dev/null
cmake --build build-faults -j "$JOBS" --target numtail numtail_faulty
bin="$PWD/build-faults"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/abandoned.supp" <<'SUPP'
{
   the queue of the line being processed
   Memcheck:Leak
   match-leak-kinds: reachable
   ...
   fun:*Enqueue*
}
{
   the line being read, and the typed name
   Memcheck:Leak
   match-leak-kinds: reachable
   ...
   fun:*ReadLine*
}
{
   the line being processed, grown for the padding of its words
   Memcheck:Leak
   match-leak-kinds: reachable
   ...
   fun:*RearrangeLine*
}
SUPP

failures=0
# check NAME EXPECTED-STATUS STDIN PROGRAM [ENV...]: one run in a fresh
# directory made by the caller's setup in $dir.
check() {
  local name="$1" expected="$2" stdin="$3" program="$4"
  shift 4
  local status=0
  # numtail_faulty brings its own operator new, which must stay its own.
  (cd "$dir" && printf '%s' "$stdin" | env "$@" valgrind -q --error-exitcode=99 \
    --soname-synonyms=somalloc=nouserintercepts \
    --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    --suppressions="$work/abandoned.supp" "$program" >"$work/out" 2>"$work/err") || status=$?
  if [ "$status" != "$expected" ] ||
    { [ "$expected" = 1 ] && ! grep -q '^Exception E[A-Za-z]* in module ' "$work/err"; }; then
    echo "FAIL $name: status $status, expected $expected"
    cat "$work/err"
    failures=$((failures + 1))
  else
    echo "ok   $name (status $status)"
  fi
}

fresh() {
  dir="$work/run"
  rm -rf "$dir"
  mkdir "$dir"
  # Long words, numbers, a repeat of the first number, CR, empty and blank
  # lines, and byte 26 inside the last line.
  {
    printf '%0150d %s 7 %s 8 x\r\n' 0 "$(printf 'L%.0s' {1..150})" "$(printf 'R%.0s' {1..140})"
    for _ in $(seq 40); do printf 'a 1 b 22 c 1\n'; done
    printf '\n   \nx 0 y 007 z\r\n'
    printf 'tail 5\032 ignored\n'
  } >"$dir/in.txt"
}

fresh
check "normal pass" 0 $'in.txt\n' "$bin/numtail"
fresh
check "empty name" 0 '' "$bin/numtail"
fresh
check "missing file" 0 $'missing.txt\n' "$bin/numtail"
fresh
ln -s /dev/full "$dir/output.txt"
check "disk full in a word before the first number" 1 $'in.txt\n' "$bin/numtail"
fresh
printf '1 2 %s 3\n' "$(printf 'r%.0s' {1..300})" >"$dir/in.txt"
ln -s /dev/full "$dir/output.txt"
check "disk full in a word behind a number" 1 $'in.txt\n' "$bin/numtail"
# in_pass SETTING: true when the faulty program, run without valgrind with
# the setting (NUMTAIL_FAIL=N:5 or NUMTAIL_FAIL_ALLOC=N), fails after the
# pass began. Sets last_status to the run's status.
pass_begins=$(printf '\xee\xe1\xf0\xe0\xe1\xee\xf2\xea\xe0... ')
in_pass() {
  fresh
  last_status=0
  (cd "$dir" && printf 'in.txt\n' | env "$1" "$bin/tests/numtail_faulty" >"$work/out" 2>/dev/null) ||
    last_status=$?
  [ "$last_status" = 1 ] && [ "$(tail -c ${#pass_begins} "$work/out")" = "$pass_begins" ]
}
# A refused lock lets the run go on, so the sweep ends only at three normal
# ends in a row: no call or allocation is left to fail.
for kind in FAIL FAIL_ALLOC; do
  what="system calls"
  [ "$kind" = FAIL_ALLOC ] && what=allocations
  n=0 normal=0 found=()
  while [ "$normal" -lt 3 ]; do
    n=$((n + 1))
    setting="NUMTAIL_$kind=$n"
    [ "$kind" = FAIL ] && setting="$setting:5"
    if in_pass "$setting"; then found+=("$setting"); fi
    if [ "$last_status" = 0 ]; then normal=$((normal + 1)); else normal=0; fi
    if [ "$n" -gt 10000 ]; then
      echo "FAIL the sweep of $what never reached the end of the run"
      exit 1
    fi
  done
  echo "$what: $((n - 3)) in the run, ${#found[@]} of them fail after the pass began"
  if [ "${#found[@]}" -eq 0 ]; then
    echo "FAIL none of the $what fails after the pass began"
    failures=$((failures + 1))
  fi
  for setting in "${found[@]}"; do
    fresh
    check "$setting" 1 $'in.txt\n' "$bin/tests/numtail_faulty" "$setting"
  done
done
if [ "$failures" -ne 0 ]; then
  echo "$failures valgrind runs failed"
  exit 1
fi
