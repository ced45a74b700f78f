#!/bin/bash
# Runs orvane-access-check on a virtual display in a throw-away home with one
# of its status modes after the sign-in: once the check has put the focus on
# the first listed booking's status select (it then writes its flag file),
# this script presses <key> in the program's own web view with xdotool, and
# <key> again <gap> seconds later, as an owner quick on the keys does. The
# check ends with 0 once only that booking changed, as the keys meant, and
# the select kept the focus; else it names the bookings that changed.
#   --held-status      Up, 0.3 s: the first key's save is held, and the
#                      second key finds the select busy
#   --filtered-status  Down, 0.4 s: on the Pending list, while the window
#                      waits on the first key's save of many bookings (the
#                      second key not before that save reached the core)
#
#   status_keys_check.sh <orvane-access-check> <output folder> <mode> <key> <gap>
set -u
check=$1
output=$2
mode=$3
key=$4
gap=$5

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/keys_in_window.sh"

begin_key_check "$check" "$output" "$mode" "the first listed booking's status select"

# The two presses; the check waits until both arrived. On the filtered list
# the second waits, besides, until the first key's save has reached the
# core, so that it is pressed while the window waits on that save.
xdotool key "$key"
sleep "$gap"
[[ $mode != --filtered-status ]] || wait_for_flag "$flag-saving"
xdotool key "$key"

wait "$check_pid"
if (($? != 0)); then
  echo "FAIL: two $key keys on a status select ($mode) in the program's web view: see the FAILED line above"
  exit 1
fi
echo "two $key keys on a status select ($mode) change only its booking, and the select keeps the focus, in the program's web view"
