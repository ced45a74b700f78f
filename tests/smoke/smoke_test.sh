#!/bin/bash
# The real program on a virtual X display, in a throw-away home:
#   0. without a display it ends with 101 and says why;
#   1. it starts and shows the window "Starting Orvane Bookings";
#   2. a second start ends with 0 and leaves the first copy running alone;
#   3. closing the splash leaves the program running (the hidden main window
#      remains), and a further start brings the main window forward;
#   4. closing the main window ends the program with status 0;
#   5. started again and left alone, the splash plays its launch animation
#      (the video is painted: successive pictures of the window differ where
#      it plays), then hands over by itself: the main window appears no
#      sooner than 8 s after the splash did and no later than a margin after
#      that, the splash goes, and closing the main window ends the program
#      with 0. Only the main page's boot shows the main window (its
#      finish_launch hands over), so the hand-over shows that the boot reached
#      the core; pictures of the animation and of the main window are kept in
#      the output folder. (access_check.sh looks at what the page shows.)
#   6. started in a fresh home under umask 0177 (which takes the owner's own
#      search bit from new folders), the owner enters from the splash once the
#      main page has booted (else the hand-over comes), closing the main window
#      ends it with 0, and every folder it or its web engine made in that home
#      is 0700, every file without group or other bits. The modes are read,
#      not tried: root would enter a 0600 folder anyway.
#   7. started in another fresh home under umask 000, the same start and
#      end; nothing it or its web engine made there (the program's folders,
#      the engine's storage and caches, ~/.cache, GStreamer's cache) or in its
#      runtime folder is writable by group or others.
#
#   smoke_test.sh <orvane-bookings> <orvane-smoke-close-window>
#                 <orvane-smoke-window-picture> <output folder>
set -u

program=$1
close_window=$2
window_picture=$3
output=$4

# Re-run under a virtual display with a free number.
if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$(dirname "$0")/with_display.sh" bash "$0" "$@"
fi
source "$(dirname "$0")/scratch_home.sh"

work=$(mktemp -d /tmp/orvane-smoke-XXXXXX)
first_pid=
cleanup() {
  if [[ -n "$first_pid" ]] && kill -0 "$first_pid" 2>/dev/null; then
    kill -KILL "$first_pid" 2>/dev/null
  fi
  remove_scratch_home "$work"
}
trap cleanup EXIT

use_scratch_home "$work"
log=$work/first.log
hand_over_log=$work/hand-over.log
umask_log=$work/umask.log

fail() {
  echo "FAIL: $*"
  echo "--- output of the first copy ---"
  cat "$log" 2>/dev/null
  echo "--- output of the copy left to hand over ---"
  cat "$hand_over_log" 2>/dev/null
  echo "--- output of the last further start ---"
  cat "$work/second.log" 2>/dev/null
  echo "--- output of the copy in a fresh home under a umask ---"
  cat "$umask_log" 2>/dev/null
  exit 1
}

first_alive() { kill -0 "$first_pid" 2>/dev/null; }

# Prints the ids of mapped windows whose name matches the regular expression.
visible_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }

# Waits (at most $2 seconds) until a mapped window matches $1; prints its id.
wait_for_window() {
  local deadline=$((SECONDS + $2)) id
  while ((SECONDS < deadline)); do
    id=$(visible_windows "$1" | head -n 1)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    first_alive || return 1
    sleep 0.2
  done
  return 1
}

# Waits (at most $2 seconds) until no mapped window matches $1.
wait_until_gone() {
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    [[ -z "$(visible_windows "$1")" ]] && return 0
    sleep 0.2
  done
  return 1
}

# Where the launch videos draw (their ring and calendar, in the right half of
# the 800 by 484 splash): x, y, width and height in the window. Nothing else
# of the start-up card moves there.
animation_box=(440 16 350 374)
# More changed pixels than a little noise between two pictures.
animation_change=200

# Waits until a painted picture of the splash $1 differs inside the
# animation's box from the painted one before it or from the first painted
# one, and keeps it. Fails when the splash goes (its hand-over) or 20 s pass
# first: without the video, the box holds the card's still background. A
# failure says what was seen and keeps the last picture.
expect_launch_animation() {
  local id=$1 deadline=$((SECONDS + 20)) now=$work/splash-now.png first= previous= earlier
  local changed before painted pictures=0 painted_pictures=0 most_changed=0 seen=
  while ((SECONDS < deadline)) && [[ -n "$(visible_windows "$splash")" ]]; do
    if ! "$window_picture" "$id" "$now" 2>"$work/picture.log"; then
      seen="no picture of the splash: $(cat "$work/picture.log")"
      break
    fi
    pictures=$((pictures + 1))
    read -r changed before painted < <("$window_picture" --compare "$now" "$now" "${animation_box[@]}")
    if ((painted)); then
      painted_pictures=$((painted_pictures + 1))
      for earlier in $previous $first; do
        read -r changed before painted < <("$window_picture" --compare "$earlier" "$now" "${animation_box[@]}")
        ((changed > most_changed)) && most_changed=$changed
        if ((changed > animation_change)); then
          cp "$now" "$output/splash-launch-animation.png"
          return 0
        fi
      done
      if [[ -z "$first" ]]; then
        first=$work/splash-first.png
        cp "$now" "$first"
      fi
      previous=$work/splash-previous.png
      cp "$now" "$previous"
    fi
    sleep 0.2
  done
  if [[ -z "$seen" ]]; then
    seen="$pictures pictures of the splash, $painted_pictures painted, at most $most_changed pixels changed;"
    seen+=" $([[ -n "$(visible_windows "$splash")" ]] && echo "20 s passed" || echo "the splash went")"
  fi
  echo "$seen"
  [[ -f "$now" ]] && cp "$now" "$output/splash-last-picture.png"
  return 1
}

# Milliseconds since the epoch.
now_ms() { local t=${EPOCHREALTIME/./}; echo $((t / 1000)); }

# Starts another copy; it must hand over and end with 0 well within 15 s.
second_start() {
  local status
  timeout 15 "$program" >"$work/second.log" 2>&1
  status=$?
  [[ $status -eq 0 ]] || { cat "$work/second.log"; fail "$1: the second start ended with $status"; }
  first_alive || fail "$1: the first copy ended"
}

splash='^Starting Orvane Bookings$'
main='^Orvane Bookings$'

# Asks the main window to close and waits for the program to end with 0.
close_main_and_expect_end() {
  local status
  "$close_window" "$1" || fail "could not ask the main window to close"
  deadline=$((SECONDS + 30))
  while first_alive && ((SECONDS < deadline)); do sleep 0.2; done
  first_alive && fail "the program did not end after its last window closed"
  wait "$first_pid"
  status=$?
  first_pid=
  [[ $status -eq 0 ]] || fail "the program ended with $status"
  [[ ! -e "$XDG_RUNTIME_DIR/com.orvane.studio.sock" ]] || fail "the single-instance socket was left behind"
}

# Without a display the program cannot start: status 101 and a reason.
env -u DISPLAY -u WAYLAND_DISPLAY "$program" >"$work/no-display.log" 2>&1
status=$?
[[ $status -eq 101 ]] || fail "without a display the program ended with $status"
grep -q "^Unable to start Orvane Bookings: " "$work/no-display.log" ||
  fail "without a display the reason was missing: $(cat "$work/no-display.log")"
echo "without a display the program ends with 101 and says why"

"$program" >"$log" 2>&1 &
first_pid=$!

splash_id=$(wait_for_window "$splash" 30) || fail "the splash window did not appear"
echo "splash window $splash_id is shown"

second_start "while the splash is open"
[[ $(visible_windows "$splash" | wc -l) -eq 1 ]] || fail "a second splash window appeared"
echo "a second start handed over and ended with 0"

if [[ -n "$(visible_windows "$splash")" ]]; then
  "$close_window" "$splash_id" || fail "could not ask the splash to close"
  wait_until_gone "$splash" 15 || fail "the splash did not close"
fi
sleep 1
first_alive || fail "closing the splash ended the program"
echo "the splash closed and the program runs on"

second_start "after the splash closed"
main_id=$(wait_for_window "$main" 30) || fail "the main window was not brought forward"
echo "main window $main_id was brought forward"

close_main_and_expect_end "$main_id"
echo "closing the last window ended the program with 0"

# The splash reports once it has painted, so never before its window is
# mapped: the hand-over cannot come sooner than 8 s after the splash was
# seen. The margin covers the splash's wait for its video and the main
# page's start under a virtual display.
earliest_ms=8000
latest_ms=30000
"$program" >"$hand_over_log" 2>&1 &
first_pid=$!
splash_id=$(wait_for_window "$splash" 30) || fail "the splash window did not appear again"
splash_seen=$(now_ms)
mkdir -p "$output"
expect_launch_animation "$splash_id" || fail "the splash never showed its launch animation moving"
echo "the splash plays its launch animation (picture in $output/splash-launch-animation.png)"
main_id=$(wait_for_window "$main" $((latest_ms / 1000 + 1))) || fail "the splash did not hand over to the main window"
waited=$(($(now_ms) - splash_seen))
((waited >= earliest_ms - 500)) || fail "the main window appeared ${waited} ms after the splash, before 8 s"
((waited <= latest_ms)) || fail "the main window appeared only ${waited} ms after the splash"
wait_until_gone "$splash" 5 || fail "the splash stayed after the hand-over"
first_alive || fail "the program ended at the hand-over"
echo "the splash handed over to main window $main_id by itself after ${waited} ms"

# The page paints its first screen a moment after the window is mapped. An
# unpainted window is one flat colour, a PNG of a few kilobytes; the access
# screen with its artwork is hundreds.
picture=$output/main-window-after-hand-over.png
painted=
for _ in $(seq 30); do
  sleep 0.5
  "$window_picture" "$main_id" "$picture" 2>"$work/picture.log" ||
    fail "no picture of the main window after the hand-over: $(cat "$work/picture.log")"
  if (($(stat -c %s "$picture") > 50000)); then painted=1; break; fi
done
[[ -n "$painted" ]] || fail "the main window still showed nothing 15 s after the hand-over"
echo "picture of the main window kept in $picture"

close_main_and_expect_end "$main_id"
echo "closing the main window after the hand-over ended the program with 0"

# Starts the program in a fresh home of its own (so that every entry in it is
# one this start made) under umask $1, enters from the splash once the main
# page has booted (else the hand-over comes) and closes the main window.
start_fresh_under_umask() {
  local mask=$1
  use_scratch_home "$work/umask-$mask"
  (umask "$mask" && exec "$program") >"$umask_log" 2>&1 &
  first_pid=$!
  splash_id=$(wait_for_window "$splash" 30) || fail "under umask $mask the splash window did not appear"
  # The splash gives its Enter button the focus once the main page's boot has
  # reached the core; Return then enters. Until then Return does nothing.
  deadline=$((SECONDS + latest_ms / 1000 + 1))
  while [[ -z "$(visible_windows "$main")" ]] && ((SECONDS < deadline)) && first_alive; do
    xdotool windowfocus "$splash_id" 2>/dev/null && xdotool key Return 2>/dev/null
    sleep 0.2
  done
  main_id=$(wait_for_window "$main" 1) || fail "under umask $mask the main window never came"
  close_main_and_expect_end "$main_id"
  echo "under umask $mask the main window came after the main page's boot, and closing it ended the program with 0"
  made_by_engine=$(find "$XDG_DATA_HOME/com.orvane.studio/webview" -mindepth 1 -type d 2>/dev/null | wc -l)
  ((made_by_engine > 0)) || fail "under umask $mask the web engine made no folder in the web view's data folder"
}

umask_started=$SECONDS
start_fresh_under_umask 0177
# Helpers of the web engine may still be removing their journals: an entry
# gone meanwhile is no fault.
wrong_modes=$(find "$HOME" -mindepth 1 \( -type d ! -perm 0700 -o -type f -perm /077 \) \
  -printf '%m %y %P\n' 2>/dev/null)
[[ -z "$wrong_modes" ]] || fail "under umask 0177 these were made with the wrong mode (want folders 0700, files without group or other bits):
$wrong_modes"
echo "under umask 0177 the $(find "$HOME" -mindepth 1 -type d 2>/dev/null | wc -l) folders made (the web engine's $made_by_engine among them) are 0700, no file has group or other bits ($((SECONDS - umask_started)) s)"
echo "--- output of the copy under umask 0177 ---"
cat "$umask_log"

umask_started=$SECONDS
start_fresh_under_umask 000
# A link's own mode means nothing; whatever else is there must not be
# writable by group or others.
writable=$(find "$HOME" "$XDG_RUNTIME_DIR" -mindepth 1 ! -type l -perm /022 -printf '%m %y %p\n' 2>/dev/null)
[[ -z "$writable" ]] || fail "under umask 000 these were made writable by group or others:
$writable"
made=$(find "$HOME" "$XDG_RUNTIME_DIR" -mindepth 1 ! -type l 2>/dev/null | wc -l)
echo "under umask 000 none of the $made entries made (the web engine's $made_by_engine folders among them) is writable by group or others ($((SECONDS - umask_started)) s)"
[[ -d "$XDG_CACHE_HOME" ]] && echo "  among them ~/.cache: $(find "$XDG_CACHE_HOME" -maxdepth 1 -mindepth 1 -printf '%f ' 2>/dev/null)"

echo "--- output of the program ---"
cat "$log"
echo "--- output of the copy left to hand over ---"
cat "$hand_over_log"
echo "--- output of the copy under umask 000 ---"
cat "$umask_log"
