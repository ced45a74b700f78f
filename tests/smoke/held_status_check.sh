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

work=$(mktemp -d /tmp/orvane-held-status-XXXXXX)
trap 'remove_scratch_home "$work"' EXIT
use_scratch_home "$work"
mkdir -p "$output"
flag=$work/press-now

LC_ALL=C.UTF-8 timeout 240 "$check" "$output" --held-status "$flag" &
check_pid=$!

# The main window takes the keyboard's focus as soon as it is shown.
deadline=$((SECONDS + 200))
while [[ ! -e "$flag" ]] && ((SECONDS < deadline)) && kill -0 "$check_pid" 2>/dev/null; do
  main=$(xdotool search --onlyvisible --name '^Orvane Bookings$' 2>/dev/null | head -n 1)
  [[ -z "$main" ]] || xdotool windowfocus "$main" 2>/dev/null
  sleep 0.3
done
if [[ ! -e "$flag" ]]; then
  echo "FAIL: the first booking's status select never had the focus"
  kill "$check_pid" 2>/dev/null
  wait "$check_pid"
  exit 1
fi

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
