# Sourced by the smoke scripts that press keys in the program's own web view
# with xdotool while orvane-access-check drives the page.
#
#   begin_key_check <check> <output> <mode> <what>
#                        in a throw-away home (removed at exit) runs
#                        `<check> <output> <mode> $flag` in the background
#                        (check_pid), in a locale whose date parts come month,
#                        day, year whatever the machine's own, and keeps the
#                        main window focused until the check writes $flag;
#                        ends the run with 1, naming <what>, when it never does
#   wait_for_flag <flag> waits for a later flag; fails when the check ended first
source "$(dirname "${BASH_SOURCE[0]}")/scratch_home.sh"

begin_key_check() {
  work=$(mktemp -d /tmp/orvane-key-check-XXXXXX)
  trap 'remove_scratch_home "$work"' EXIT
  use_scratch_home "$work"
  mkdir -p "$2"
  flag=$work/flag
  LC_ALL=C.UTF-8 timeout 240 "$1" "$2" "$3" "$flag" &
  check_pid=$!
  deadline=$((SECONDS + 200))
  focus_main_until "$flag" "$4"
}

# The main window takes the keyboard's focus as soon as it is shown.
focus_main_until() {
  while [[ ! -e "$1" ]] && ((SECONDS < deadline)) && kill -0 "$check_pid" 2>/dev/null; do
    main=$(xdotool search --onlyvisible --name '^Orvane Bookings$' 2>/dev/null | head -n 1)
    [[ -z "$main" ]] || xdotool windowfocus "$main" 2>/dev/null
    sleep 0.3
  done
  [[ -e "$1" ]] && return 0
  echo "FAIL: $2 never had the focus"
  kill "$check_pid" 2>/dev/null
  wait "$check_pid"
  exit 1
}

wait_for_flag() {
  while [[ ! -e "$1" ]] && ((SECONDS < deadline)) && kill -0 "$check_pid" 2>/dev/null; do
    sleep 0.2
  done
  [[ -e "$1" ]]
}
