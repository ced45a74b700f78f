#!/bin/bash
# Runs orvane-access-check on a virtual display in a throw-away home: the
# program's main page shows the sign-up screen after the splash, and a
# sign-up and a sign-in there land in the workspace. Pictures of each screen
# are kept in the output folder. With a booking document it also times
# persist in the program's engine (see access_check.cpp).
#
#   access_check.sh <orvane-access-check> <output folder> [<document.json>]
set -u
check=$1
output=$2
document=${3:-}

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi

work=$(mktemp -d /tmp/orvane-access-XXXXXX)
# WebKit's helper processes may still be finishing their cache writes.
trap 'rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }' EXIT
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$HOME/.local/state
export XDG_RUNTIME_DIR=$work/runtime
export NO_AT_BRIDGE=1
mkdir -p "$HOME" "$output" && mkdir -m 0700 "$XDG_RUNTIME_DIR"

timeout 240 "$check" "$output" ${document:+"$document"} || { echo "FAIL: the walk through the access screens"; exit 1; }
echo "the access screens hold in the program's web engine"
