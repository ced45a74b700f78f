#!/bin/bash
# Runs orvane-access-check on a virtual display in a throw-away home with the
# dialog from nowhere after the sign-in: once the check has loaded the main
# page again, a fresh start with the focus on nothing (it then writes its
# flag file), this script presses Ctrl+Alt+N in the program's own web view with
# xdotool; once the check saw the new-appointment dialog open
# (<flag>-escape), Escape; once it saw the dialog closed with the focus on the
# page's heading (<flag>-tab), Tab. The check ends with 0 once that Tab
# landed on an element of the page, not on the window's frame.
#
#   dialog_from_nowhere_check.sh <orvane-access-check> <output folder>
set -u
check=$1
output=$2

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/keys_in_window.sh"

begin_key_check "$check" "$output" --dialog-from-nowhere "the workspace loaded again"

xdotool key ctrl+alt+n
wait_for_flag "$flag-escape" && xdotool key Escape
wait_for_flag "$flag-tab" && xdotool key Tab

wait "$check_pid"
if (($? != 0)); then
  echo "FAIL: Ctrl+Alt+N, Escape and Tab from no focus in the program's web view: see the FAILED line above"
  exit 1
fi
echo "a dialog opened by Ctrl+Alt+N from no focus and closed by Escape leaves the focus on the heading, and Tab goes into the page, in the program's web view"
