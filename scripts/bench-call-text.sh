#!/usr/bin/env bash
# Builds the call reader benchmark in Release (-O2) in a build folder of its
# own and runs it: a page call handing over a 50,000,000-byte file as a JSON
# array of numbers, read into the command's bytes, against a plain scan of
# the same text (digits and commas counted) and simdjson's minify pass,
# measured in the same run. Prints the medians, their ratios and the
# reader's memory against the payload.
#
#   bash scripts/bench-call-text.sh [rounds, 1 to 50; default 5]
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/release-bench-build.sh
build=build-bench-call-text
build_release_bench "$build" orvane-call-text-bench

exec "$build/bench/orvane-call-text-bench" "$@"
