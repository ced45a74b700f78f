#!/bin/bash
# Runs orvane-access-check on a virtual display in a throw-away home with the
# held status after the sign-in: once the check has held the page's saves and
# put the focus on the first booking's status select in the Appointments
# table (it then writes its flag file), this script presses ArrowUp in the
# program's own web view with xdotool, and ArrowUp again 0.3 s later, as an
# owner whose first key seemed to do nothing. The check ends with 0 once the
# select kept the focus, busy, while its save was held, and the save changed
# that one booking only.
#
#   held_status_check.sh <orvane-access-check> <output folder>
set -u
check=$1
output=$2

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/scratch_home.sh"
source "$(dirname "$0")/keys_in_window.sh"

work=$(mktemp -d /tmp/orvane-held-status-XXXXXX)
trap 'remove_scratch_home "$work"' EXIT
use_scratch_home "$work"
mkdir -p "$output"
flag=$work/press-now

start_access_check "$check" "$output" --held-status "$flag"
focus_main_until "$flag" "the first booking's status select"

# The two presses, 0.3 s apart; the check waits until both arrived.
xdotool key Up
sleep 0.3
xdotool key Up

wait "$check_pid"
if (($? != 0)); then
  echo "FAIL: the status changed by keys while its save was held, in the program's web view"
  exit 1
fi
echo "a status select keeps the focus while its save is held, and a second key changes no other booking, in the program's web view"
