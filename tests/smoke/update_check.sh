#!/bin/bash
# The program updates itself under Xvfb: a copy of orvane-update-check (the
# program as orvane-bookings runs it, see update_check.cpp) is started from a
# scratch folder against the fake update server, which announces a signed
# copy of the same executable as a newer release. It checks, downloads and
# installs through its page's bridge; the install starts the new file once
# for the self-check, renames it over the running one and the process starts
# again from it (same process id).
# The restarted copy is the only copy: a second start hands over to it.
#
#   update_check.sh <orvane-update-check>
set -u
check=$1
here=$(dirname "$0")

if [[ -z "${ORVANE_SMOKE_DISPLAY_READY:-}" ]]; then
  exec env ORVANE_SMOKE_DISPLAY_READY=1 bash "$here/with_display.sh" bash "$0" "$@"
fi
source "$here/scratch_home.sh"

work=$(mktemp -d /tmp/orvane-update-XXXXXX)
server=
finish() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  remove_scratch_home "$work"
}
trap finish EXIT
use_scratch_home "$work"

failed() {
  echo "FAIL: $1"
  echo "--- state"; cat "$work/state" 2>/dev/null
  echo "--- program output"; cat "$work/program.out" 2>/dev/null
  echo "--- server output"; cat "$work/server.out" 2>/dev/null
  exit 1
}

# Waits up to $2 seconds for command $1 to succeed.
wait_for() {
  local deadline=$((SECONDS + $2))
  until eval "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

mkdir -p "$work/bin"
program=$work/bin/orvane-update-check
cp "$check" "$program"
inode_before=$(stat -c %i "$program")
# What an install cut short left beside the program: the start removes the
# staged file, never a link of the same form nor the file it points at.
leftover=$work/bin/.orvane-update-check.update-a1B2c3
link=$work/bin/.orvane-update-check.update-link00
echo "a staged package" >"$leftover"
echo "another file" >"$work/elsewhere"
ln -s "$work/elsewhere" "$link"

node "$here/update_server.mjs" "$program" "$work/options" >"$work/server.out" 2>&1 &
server=$!
wait_for '[[ -f "$work/options" ]]' 60 || failed "the update server did not start"
mapfile -t options <"$work/options"

"$program" "$work/state" "${options[@]}" >"$work/program.out" 2>&1 &
pid=$!
wait_for 'grep -q "^restarted\|^failed" "$work/state" 2>/dev/null' 150 || failed "the program did not restart"
grep -q "^failed" "$work/state" && failed "the update did not go through"

grep -qx "installing $pid" "$work/state" || failed "the first copy did not install"
grep -qx "restarted $pid $program" "$work/state" || failed "the updated copy is not the same process running the program's file"
echo "ok: the program installed the update and started again from its file"

[[ -e "$leftover" ]] && failed "the staged file of an install cut short is still beside the program"
[[ -L "$link" && $(cat "$work/elsewhere") == "another file" ]] || failed "the start removed a link or what it points at"
rm "$link"
echo "ok: the start removed what an install cut short left, and nothing else"

[[ $(stat -c %i "$program") != "$inode_before" ]] || failed "the program's file was not replaced"
cmp -s "$program" "$check" || failed "the program's file does not hold the package"
[[ $(ls -A "$work/bin") == "orvane-update-check" ]] || failed "files were left beside the program: $(ls -A "$work/bin")"
echo "ok: the file was replaced whole, with nothing left beside it"

copies=0
for exe in /proc/[0-9]*/exe; do
  [[ $(readlink "$exe" 2>/dev/null) == "$program" ]] && copies=$((copies + 1))
done
((copies == 1)) || failed "$copies copies of the program run"
timeout 30 "$program" "$work/state" "${options[@]}" >"$work/second.out" 2>&1 || failed "a second start did not hand over"
kill -0 "$pid" 2>/dev/null || failed "the updated copy ended when a second start handed over"
echo "ok: the updated copy runs alone and takes a second start over"

touch "$work/state.close"
wait "$pid"
status=$?
((status == 0)) || failed "the updated copy ended with $status"
echo "the program updates itself and runs again as one copy"
