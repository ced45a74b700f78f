#!/usr/bin/env bash
# Builds the start-up benchmark in the default build folder and runs it on a
# virtual display: the program's start against a minimal web-view window
# program, both measured in the same run, alternating, each program in a
# scratch home of its own. Prints every start, the medians and the two ratios.
#
#   bash scripts/bench.sh [starts of each, 1 to 50; default 5]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

cmake --preset default
cmake --build --preset default -j "$(nproc)" \
  --target orvane-bench-probe orvane-bench-baseline orvane-startup-bench

bench=build/bench
exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
  "$bench/orvane-startup-bench" "$bench/orvane-bench-probe" "$bench/orvane-bench-baseline" "$@"
