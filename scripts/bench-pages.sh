#!/usr/bin/env bash
# Builds the pages benchmark's programs in the default build folder
# (orvane-headless, orvane-bookings-bench, which builds the documents and
# times the core's own save, and orvane-access-check) and runs it: the main
# page in headless chromium against the headless host with documents of
# 1,000, 5,000, 10,000, 18,000 and 19,000 appointments (the last close to the
# storage limit; bench/pages/pages_bench.mjs, SIZES); sign-in, navigation
# through the sidebar, the workloads of bench/pages/workloads/ (the
# appointment list's search keystroke and page step timed key to paint among
# them) and persist round trips; the persist round trips also in the
# program's own engine on a virtual display (orvane-access-check). Prints the
# figures and whether each goal is met.
#
#   bash scripts/bench-pages.sh [rounds, 1 to 50; default 5]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

cmake --preset default
cmake --build --preset default -j "$(nproc)" \
  --target orvane-headless orvane-bookings-bench orvane-access-check

ORVANE_HEADLESS=build/src/program/orvane-headless \
ORVANE_BOOKINGS_BENCH=build/bench/orvane-bookings-bench \
ORVANE_ACCESS_CHECK=build/tests/smoke/orvane-access-check \
  exec node bench/pages/pages_bench.mjs "$@"
