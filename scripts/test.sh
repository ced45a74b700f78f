#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest:
# 1. the full build: core suites, crash tests, page suites, smoke tests;
# 2. the fuzz build (clang, AddressSanitizer and UndefinedBehaviorSanitizer):
#    the core suites again, and every fuzz target for a few seconds on its seeds;
# 3. the ThreadSanitizer build: the core suites and the host stress test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

jobs="$(nproc)"
cmake --preset default -DBUILD_TESTING=ON
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset fuzz -DBUILD_TESTING=ON
cmake --build --preset fuzz -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset fuzz -j "$jobs" -L 'core|fuzz'

cmake --preset thread -DBUILD_TESTING=ON -DORVANE_STRESS_SECONDS=20
cmake --build --preset thread -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --preset thread -j "$jobs" -L core
ctest --preset thread -L stress
