#!/bin/bash
# Runs orvane-access-check on a virtual display in a throw-away home with an
# export of a customer pass after the sign-in: the program shows its GTK save
# dialog, which this script answers as an owner would, typing a path outside
# the program's data into the dialog's name field and confirming it. The check
# ends with 0 once the export answered true and the file holds the pass.
#
#   export_check.sh <orvane-access-check> <orvane-smoke-window-picture> <output folder>
set -u
check=$1
picture=$2
output=$3

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/scratch_home.sh"

work=$(mktemp -d /tmp/orvane-export-XXXXXX)
trap 'remove_scratch_home "$work"' EXIT
use_scratch_home "$work"
mkdir -p "$output" "$work/exports"
target=$work/exports/customer-pass.png
# GTK's own dialog, not a desktop portal's, on this bare display.
export GTK_USE_PORTAL=0

timeout 240 "$check" "$output" --export-pass "$target" &
check_pid=$!

# GTK's save dialog is titled "Save"; it opens once the walk has signed in.
dialog=
deadline=$((SECONDS + 200))
while [[ -z "$dialog" ]] && ((SECONDS < deadline)) && kill -0 "$check_pid" 2>/dev/null; do
  dialog=$(xdotool search --onlyvisible --name '^Save$' 2>/dev/null | head -n 1)
  [[ -n "$dialog" ]] || sleep 0.5
done
if [[ -z "$dialog" ]]; then
  echo "FAIL: no save dialog appeared"
  kill "$check_pid" 2>/dev/null
  wait "$check_pid"
  exit 1
fi
echo "the save dialog is shown (window $dialog)"
sleep 1
"$picture" "$dialog" "$output/save-dialog.png" || echo "no picture of the save dialog"

# The name field has the focus and holds the suggested name: replace it with
# the full path and confirm.
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$target"
sleep 0.3
xdotool key Return

wait "$check_pid"
status=$?
if ((status != 0)); then
  echo "FAIL: the export through the save dialog"
  exit 1
fi
echo "the pass was saved through the GTK save dialog to $target ($(stat -c %s "$target") bytes)"
