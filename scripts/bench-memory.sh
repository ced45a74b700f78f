#!/usr/bin/env bash
# Builds the memory benchmark in Release (-O2) in the booking benchmark's
# build folder and runs it twice: as the program runs (with
# limit_retained_memory()) and with the allocator's defaults, as before.
#
#   bash scripts/bench-memory.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build-bench-bookings
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
cmake --build "$build" -j "$(nproc)" --target orvane-memory-bench

"$build/bench/orvane-memory-bench"
"$build/bench/orvane-memory-bench" --as-before
