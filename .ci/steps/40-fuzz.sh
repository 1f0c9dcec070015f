#!/usr/bin/env bash
# libFuzzer on the line reader and writer and on the rearrangement, a bounded
# time each (FUZZ_SECONDS, 60 by default), the two targets side by side.
# Each starts from a copy of its seed corpus in fuzz/corpus, so nothing new is
# written into the repository; any finding fails the step and its input is
# shown.
source "$(dirname "$0")/../lib.sh"
need_tool clang++-14 clang-14 libclang-rt-14-dev
seconds="${FUZZ_SECONDS:-60}"
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j "$JOBS"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

targets=(textfile rearrange)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp fuzz/corpus/"$t"/* "$work/$t/corpus/"
  build-fuzz/"${t}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
    "$work/$t/corpus" </dev/null >"$work/$t/log" 2>&1 &
  pids+=($!)
done

failures=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "ok   $t: $(grep -E '^stat::number_of_executed_units' "$work/$t/log" | awk '{print $2}') runs," \
      "$(grep -E '^#[0-9]+.*DONE' "$work/$t/log" | tail -1)"
  else
    echo "FAIL $t: status $status"
    tail -n 60 "$work/$t/log"
    for a in "$work/$t/artifacts"/*; do
      [ -e "$a" ] || continue
      echo "input $(basename "$a") as hex:"
      od -An -tx1 -v "$a" | head -n 40
    done
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
