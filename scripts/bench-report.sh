#!/usr/bin/env bash
# Builds orvane-headless in the default build folder and runs the report
# export benchmark (bench/report/report_bench.mjs): a yearly report of 10,000
# bookings made by the Reports page in headless chromium and saved through
# the host's scripted save dialog; the time to build the pages and to pack
# the PDF, the bytes per page, and the peak memory of the page and of the
# core during the export. Prints the figures and whether each goal is met.
#
#   bash scripts/bench-report.sh [rounds, 1 to 20; default 3]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

cmake --preset default
cmake --build --preset default -j "$(nproc)" --target orvane-headless

ORVANE_HEADLESS=build/src/program/orvane-headless \
  exec node bench/report/report_bench.mjs "$@"
