#!/bin/bash
# Runs a command on a virtual X display of its own. Xvfb picks a free
# display number itself (-displayfd), so tests started side by side never
# race for one. Without -noreset the server resets whenever its last client
# leaves and drops a client that connects meanwhile, as a program started
# while the previous one's helpers are still closing does.
#
#   with_display.sh <command> [arguments...]
set -u

fifo_dir=$(mktemp -d /tmp/orvane-display-XXXXXX)
mkfifo "$fifo_dir/number"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$fifo_dir/number" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
stop_display() {
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  rm -rf "$fifo_dir"
}
trap stop_display EXIT

if ! read -r -t 30 number <"$fifo_dir/number" || [[ -z "$number" ]]; then
  echo "FAIL: Xvfb did not start"
  cat "$fifo_dir/xvfb.log"
  exit 1
fi
DISPLAY=:$number "$@"
