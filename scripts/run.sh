#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset default -DBUILD_TESTING=OFF
cmake --build --preset default -j "$(nproc)"
if [[ -x build/src/program/orvane-bookings ]]; then
  exec build/src/program/orvane-bookings
fi
echo "Built the core libraries. The program's windows are not built yet, so there is nothing to start."
