#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it (needs a desktop
# session: X11 or Wayland).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset default -DBUILD_TESTING=OFF
cmake --build --preset default -j "$(nproc)" --target orvane-bookings
exec build/src/program/orvane-bookings
