#!/usr/bin/env bash
# Builds the core suites and the headless host with ThreadSanitizer (the
# "thread" preset, in build-thread/) and runs the core suites and the host
# stress test under it. A race or a lock-order inversion fails the test that
# met it, with ThreadSanitizer's report in its output.
#
#   bash scripts/thread-test.sh [seconds of the stress test; default 30]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

seconds="${1:-30}"
jobs="$(nproc)"
cmake --preset thread -DORVANE_STRESS_SECONDS="$seconds"
cmake --build --preset thread -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --preset thread -j "$jobs" -L core
ctest --preset thread -L stress
