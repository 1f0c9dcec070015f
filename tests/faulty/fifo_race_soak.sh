#!/usr/bin/env bash
# A soak of two runs on one FIFO on a busy machine; not part of .ci/run,
# since it keeps cores busy for up to a few minutes. fifo_race_test.cpp
# stops each run at each of its calls while the other runs; this shows what
# the orders that a loaded scheduler picks come to.
#
# Each round: run A reads the FIFO f as its input; run B, started 0.2 s
# later, reads B/in.txt into B/output.txt, a symbolic link to f. When B has
# ended, the script writes a line of its own into f (giving up after 2 s
# when nobody reads f), and waits for A (at most 10 s). A round's outcome is
# the two statuses, the I/O error of a report, and what A wrote:
#   A=0 B=0 A:B's      a pipeline: B wrote into A, nothing lost: right
#   A=0 B=1:233 A:own  B came before A had opened f, found no reader, and
#                      left A waiting for the script's line: right
#   anything else      wrong: B's lines lost while it passed (B=0 with
#                      A:none, A:empty or A:own), or A woken or refused
# The counts of each outcome are printed at the end.
#
# Usage: tests/faulty/fifo_race_soak.sh NUMTAIL [ROUNDS [BUSY_CORES [SECONDS]]]
#   ROUNDS 40, BUSY_CORES 4 (shell loops that spin while the rounds run),
#   SECONDS 180 (no round starts after that).
set -euo pipefail
numtail="$(realpath "$1")"
rounds="${2:-40}"
busy="${3:-4}"
limit="${4:-180}"

work="$(mktemp -d)"
spinners=()
cleanup() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq "$busy"); do
  (while :; do :; done) &
  spinners+=("$!")
done

cd "$work"
mkdir A B
mkfifo f
printf 'x 1 y\n' >B/in.txt
ln -s ../f B/output.txt

# The I/O error of a run's report, or nothing.
code() { grep -o 'I/O error [0-9]*' "$1" | sed 's/I\/O error /:/' || true; }

start=$SECONDS
done_rounds=0
: >outcomes
for _ in $(seq "$rounds"); do
  [ $((SECONDS - start)) -lt "$limit" ] || break
  rm -f A/output.txt A/se A/status B/se
  (
    set +e
    cd A
    echo ../f | timeout 10 "$numtail" >/dev/null 2>se
    echo $? >status
  ) &
  a=$!
  sleep 0.2
  b=0
  (cd B && echo in.txt | timeout 10 "$numtail" >/dev/null 2>se) || b=$?
  timeout 2 sh -c 'printf "z 9\n" > f' 2>/dev/null || true
  wait "$a" || true
  a=$(cat A/status)
  if [ ! -e A/output.txt ]; then
    what=none
  else
    case "$(cat A/output.txt)" in
      '') what=empty ;;
      z*) what=own ;;
      x*) what="B's" ;;
      *) what=other ;;
    esac
  fi
  echo "A=$a$(code A/se) B=$b$(code B/se) A:$what" >>outcomes
  done_rounds=$((done_rounds + 1))
done
echo "$done_rounds rounds in $((SECONDS - start)) s, $busy busy cores, $(nproc) cores:"
sort outcomes | uniq -c | sort -rn
