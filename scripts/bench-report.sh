#!/usr/bin/env bash
# Builds orvane-headless and orvane-report-engine-bench in the default build
# folder and runs the report export benchmark (bench/report/report_bench.mjs):
# reports of a document of 10,000 bookings in 2025 and 2,000 in 2024 made by
# the Reports page and saved as the owner saves them, in headless chromium
# against the host and in the program's own engine on a virtual display; the
# time to draw the pages and to pack the PDF, the hand-over of the file to the
# core, and the memory of the page and of the core meanwhile. Prints the
# figures and whether each goal is met.
#
#   bash scripts/bench-report.sh [rounds, 1 to 20; default 3]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

cmake --preset default
cmake --build --preset default -j "$(nproc)" --target orvane-headless orvane-report-engine-bench

ORVANE_HEADLESS=build/src/program/orvane-headless \
ORVANE_REPORT_ENGINE_BENCH=build/bench/orvane-report-engine-bench \
  exec node bench/report/report_bench.mjs "$@"
