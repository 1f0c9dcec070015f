#!/usr/bin/env bash
# valgrind memcheck on whole runs of the program: a normal pass, the two
# refusals and failures in the middle of a line. No run may touch memory it
# must not, and no memory may be lost. At a failure the run ends where it
# stands, so the queue of the line being processed and the strings (the line
# and the typed name) are still held: those blocks, and only those, are
# allowed to be reachable at the exit.
set -euo pipefail
cmake -S . -B build-faults -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUMTAIL_BUILD_BENCH=OFF >/dev/null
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
# In this run allocation 2 is the first line while it grows and allocation 4
# the first storage of the queue.
for n in 2 4; do
  fresh
  check "memory runs out at allocation $n" 1 $'in.txt\n' "$bin/tests/numtail_faulty" NUMTAIL_FAIL_ALLOC=$n
done
for n in 11 12 14; do
  fresh
  check "system call $n fails" 1 $'in.txt\n' "$bin/tests/numtail_faulty" NUMTAIL_FAIL=$n:5
done

if [ "$failures" -ne 0 ]; then
  echo "$failures valgrind runs failed"
  exit 1
fi
