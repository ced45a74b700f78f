#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest:
# first the full build (core suites, page suites, smoke test), then the core
# suites again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

jobs="$(nproc)"
cmake --preset default -DBUILD_TESTING=ON
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$jobs" -L core
