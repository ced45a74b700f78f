#!/usr/bin/env bash
# Builds the memory benchmark in Release (-O2) in the booking benchmark's
# build folder and runs it twice: as the program runs (with
# limit_retained_memory()) and with the allocator's defaults, as before.
#
#   bash scripts/bench-memory.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/release-bench-build.sh
build=build-bench-bookings
build_release_bench "$build" orvane-memory-bench

"$build/bench/orvane-memory-bench"
"$build/bench/orvane-memory-bench" --as-before
