#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest:
# 1. the full build: core suites, crash tests, page suites, smoke tests;
# 2. the fuzz build (clang, AddressSanitizer and UndefinedBehaviorSanitizer):
#    the core suites again, and every fuzz target for a few seconds on its seeds;
# 3. the ThreadSanitizer build: the core suites and the host stress test.
# The two clang builds compile while the full build's suites run, on what
# processor time those leave idle. Each phase's time is printed as it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

run_start=$SECONDS
phase_start=$SECONDS
phase_done() {
  echo "== $1: $((SECONDS - phase_start)) s (total $((SECONDS - run_start)) s)"
  phase_start=$SECONDS
}

scripts/install-deps.sh --with-tests
phase_done "installs"

jobs="$(nproc)"
cmake --preset default -DBUILD_TESTING=ON
cmake --build --preset default -j "$jobs"
phase_done "default build"

# The browser suites keep the processors about four fifths busy (much of a
# test is waiting on its page); the clang builds run at idle priority in that
# room, taking only the processor time the suites leave.
cmake --preset fuzz -DBUILD_TESTING=ON >/dev/null
cmake --preset thread -DBUILD_TESTING=ON -DORVANE_STRESS_SECONDS=20 >/dev/null
clang_log="$(mktemp)"
# In a process group of its own, so that a failing run stops its compilers too.
set -m
chrt --idle 0 bash -c "cmake --build --preset fuzz -j $jobs && cmake --build --preset thread -j $jobs" \
  >"$clang_log" 2>&1 &
clang_builds=$!
set +m
trap 'kill -- -"$clang_builds" 2>/dev/null || true; rm -f "$clang_log"' EXIT

ctest --preset default -j "$jobs"
phase_done "default ctest (the clang builds alongside)"

clang_status=0
wait "$clang_builds" || clang_status=$?
cat "$clang_log"
((clang_status == 0)) || exit "$clang_status"
phase_done "rest of the clang builds"

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset fuzz -j "$jobs" -L 'core|fuzz'
phase_done "fuzz ctest"

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset thread -j "$jobs" -L core
ctest --preset thread -L stress
phase_done "thread ctest"
