# Sourced by the smoke scripts: a throw-away home for one run of the program,
# so that nothing of the machine's own user reaches it and nothing of it stays.
#
#   use_scratch_home <folder>      HOME, the XDG folders and a private runtime
#                                  folder inside <folder>, exported
#   remove_scratch_home <folder>   removes it again

use_scratch_home() {
  export HOME=$1/home
  export XDG_DATA_HOME=$HOME/.local/share
  export XDG_CONFIG_HOME=$HOME/.config
  export XDG_CACHE_HOME=$HOME/.cache
  export XDG_STATE_HOME=$HOME/.local/state
  export XDG_RUNTIME_DIR=$1/runtime
  export NO_AT_BRIDGE=1
  mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

remove_scratch_home() {
  # WebKit's helper processes may still be finishing their cache writes.
  rm -rf "$1" 2>/dev/null || { sleep 1; rm -rf "$1"; }
}
