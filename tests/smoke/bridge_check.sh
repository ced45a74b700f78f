#!/bin/bash
# Runs orvane-bridge-check twice on a virtual display with one throw-away
# home, so that the second run sees what the first stored.
#
#   bridge_check.sh <orvane-bridge-check>
set -u
check=$1

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/scratch_home.sh"

work=$(mktemp -d /tmp/orvane-bridge-XXXXXX)
trap 'remove_scratch_home "$work"' EXIT
use_scratch_home "$work"

timeout 120 "$check" first || { echo "FAIL: the first run"; exit 1; }
timeout 120 "$check" second || { echo "FAIL: the second run"; exit 1; }
webview=$XDG_DATA_HOME/com.orvane.studio/webview
[[ -d "$webview" ]] || { echo "FAIL: no web view folder"; exit 1; }
[[ $(stat -c %a "$webview") == 700 ]] || { echo "FAIL: the web view folder is not private"; exit 1; }
[[ ! -e "$XDG_DATA_HOME/com.orvane.studio/workspace/webview" ]] || { echo "FAIL: web view data inside the workspace"; exit 1; }
echo "the bridge holds"
