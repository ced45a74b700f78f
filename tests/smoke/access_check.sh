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
source "$(dirname "$0")/scratch_home.sh"

work=$(mktemp -d /tmp/orvane-access-XXXXXX)
trap 'remove_scratch_home "$work"' EXIT
use_scratch_home "$work"
mkdir -p "$output"

timeout 240 "$check" "$output" ${document:+"$document"} || { echo "FAIL: the walk through the access screens"; exit 1; }
echo "the access screens hold in the program's web engine"
