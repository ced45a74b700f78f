#!/bin/bash
# Runs orvane-access-check on a virtual display in a throw-away home with the
# typed date after the sign-in: once the check has put the focus into the
# Appointments page's To date field (it then writes its flag file), this
# script types a new date in the program's own web view digit by digit with
# xdotool, as an owner does, and leaves the field with Tab. Then, once the
# check has put the focus into To again (<flag>-enter), another date and
# Enter, and once the check has seen the date taken with the focus still in
# the field (<flag>-tab), one Tab. The check ends with 0 once the page took
# each date and the focus moved on.
#
#   typed_date_check.sh <orvane-access-check> <output folder>
set -u
check=$1
output=$2

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/keys_in_window.sh"

# The keys below follow the parts of a date as the check's locale orders
# them (month, day, year).
begin_key_check "$check" "$output" --typed-date "the To date field"

# Month, day and year as the owner types them, then Tab, one key at a time;
# then another date taken with Enter, and Tab.
xdotool key --delay 150 0 3 slash 2 0 slash 2 0 2 6 Tab
wait_for_flag "$flag-enter" && xdotool key --delay 150 0 4 slash 0 1 slash 2 0 2 6 Return
wait_for_flag "$flag-tab" && xdotool key Tab

wait "$check_pid"
if (($? != 0)); then
  echo "FAIL: the typed date in the program's web view"
  exit 1
fi
echo "a date changed key by key is taken when Tab or Enter leaves it, and Tab after Enter moves on, in the program's web view"
