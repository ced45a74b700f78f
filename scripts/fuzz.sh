#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs every target for the
# given time, several at once, starting from its seeds in tests/fuzz/corpus/.
# Prints each target's runs and findings; an input that crashed, hung or
# leaked is kept in build-fuzz/tests/fuzz/found/<target>/.
#
#   bash scripts/fuzz.sh [seconds per target; default 60] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

seconds="${1:-60}"
shift || true
jobs="$(nproc)"
cmake --preset fuzz -DBUILD_TESTING=ON >/dev/null
cmake --build --preset fuzz -j "$jobs"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for corpus in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

logs="build-fuzz/tests/fuzz/logs"
mkdir -p "$logs"
run_target() {
  local name="$1" found="build-fuzz/tests/fuzz/found/$1"
  mkdir -p "$found"
  touch "$logs/$name.started"
  local status=0
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/tests/fuzz/fuzz-$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$found/" \
    "$found" "tests/fuzz/corpus/$name" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$logs/$name.status"
}

running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

findings=0
printf '%-20s %14s %10s %9s\n' target runs exec/s findings
for name in "${targets[@]}"; do
  log="$logs/$name.log"
  status="$(cat "$logs/$name.status")"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  speed="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  found="$(find "build-fuzz/tests/fuzz/found/$name" -maxdepth 1 -type f \
             \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) \
             -newer "$logs/$name.started" 2>/dev/null | wc -l)"
  # A target that failed without leaving an input (it could not start) counts too.
  if ((status != 0 && found == 0)); then found=1; fi
  printf '%-20s %14s %10s %9s\n' "$name" "${runs:-?}" "${speed:-?}" "$found"
  findings=$((findings + found))
done
if ((findings > 0)); then
  echo "Findings are kept in build-fuzz/tests/fuzz/found/<target>/; each log is in $logs/."
  exit 1
fi
