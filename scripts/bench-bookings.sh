#!/usr/bin/env bash
# Builds the booking document benchmark in Release (-O2) in a build folder
# of its own and runs it: documents of 1,000, 5,000 and 19,000 appointments
# saved and loaded through the dispatcher as save_bookings and load_bookings
# are, against the storage floor (the same rows with prepared statements in
# one transaction, the compact document written and flushed; the rows read
# back) measured in the same run. Prints the medians and their ratios.
#
#   bash scripts/bench-bookings.sh [rounds, 1 to 50; default 7]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/release-bench-build.sh
build=build-bench-bookings
build_release_bench "$build" orvane-bookings-bench

exec "$build/bench/orvane-bookings-bench" "$@"
