#!/usr/bin/env bash
# The crash test of saving: builds orvane-headless (the default preset, in
# build/) and kills it with SIGKILL at random moments while it saves booking
# documents, backs up, restores and writes the owner's account and the backup
# settings; after each kill it starts the host again on the same folders and
# checks that no acknowledged save was lost and no file was damaged.
# Several lanes run at once, each its own host on its own scratch folder.
# Prints the seed, the kills, the acknowledged saves, the lost saves and the
# damaged files; the status is 1 when anything was lost or damaged.
#
#   bash scripts/crash-test.sh [kills; default 1000] [seed; default random]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests

kills="${1:-1000}"
seed="${2:-$(( (RANDOM << 15) | RANDOM ))}"
jobs="$(nproc)"
# Each lane is one host saving at a time; the driver is one process.
lanes="$jobs"
cmake --preset default -DBUILD_TESTING=ON >/dev/null
cmake --build --preset default -j "$jobs" --target orvane-headless
ORVANE_HEADLESS="$PWD/build/src/program/orvane-headless" \
  node tests/crash/save-crash.mjs --kills "$kills" --lanes "$lanes" --seed "$seed"
