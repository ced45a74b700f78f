#!/bin/bash
# Runs orvane-access-check on a virtual display in a throw-away home with two
# exports after the sign-in, a customer pass and the Reports page's PDF
# report: for each the program shows its GTK save dialog, which this script
# answers as an owner would, typing a path outside the program's data into the
# dialog's name field and confirming it. The check ends with 0 once both
# files are written whole, and the report then opens in pdfinfo.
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
exports=$work/exports
# GTK's own dialog, not a desktop portal's, on this bare display.
export GTK_USE_PORTAL=0

timeout 240 "$check" "$output" --export "$exports" &
check_pid=$!

# Waits for GTK's save dialog (titled "Save"), then types `target` into its
# name field, which has the focus and holds the suggested name, and confirms.
answer_save_dialog() {
  local target=$1 picture_name=$2 dialog=
  local deadline=$((SECONDS + 200))
  while [[ -z "$dialog" ]] && ((SECONDS < deadline)) && kill -0 "$check_pid" 2>/dev/null; do
    dialog=$(xdotool search --onlyvisible --name '^Save$' 2>/dev/null | head -n 1)
    [[ -n "$dialog" ]] || sleep 0.5
  done
  if [[ -z "$dialog" ]]; then
    echo "FAIL: no save dialog appeared for $target"
    kill "$check_pid" 2>/dev/null
    wait "$check_pid"
    exit 1
  fi
  echo "the save dialog is shown (window $dialog)"
  sleep 1
  "$picture" "$dialog" "$output/$picture_name.png" || echo "no picture of the save dialog"
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$target"
  sleep 0.3
  xdotool key Return
  # The next dialog is a window of its own: wait until this one is gone.
  while xdotool search --onlyvisible --name '^Save$' 2>/dev/null | grep -qx "$dialog"; do sleep 0.2; done
}

answer_save_dialog "$exports/customer-pass.png" save-dialog
answer_save_dialog "$exports/report.pdf" save-dialog-report

wait "$check_pid"
status=$?
if ((status != 0)); then
  echo "FAIL: the exports through the save dialog"
  exit 1
fi
echo "the pass was saved through the GTK save dialog ($(stat -c %s "$exports/customer-pass.png") bytes)"
if ! pdfinfo "$exports/report.pdf"; then
  echo "FAIL: pdfinfo cannot read the report saved through the save dialog"
  exit 1
fi
echo "the report was saved through the GTK save dialog ($(stat -c %s "$exports/report.pdf") bytes)"
