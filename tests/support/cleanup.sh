#!/bin/sh
# Ends what the process tests of a run started and did not end themselves,
# as written down in the run folder (see run_record.h):
#
#   sh tests/support/cleanup.sh <run-folder>
#
# the games' sessions (every process in each), the tmux servers (by their
# sockets, with the sessions of their panes) and their folders, and the
# shared-memory files of faketime wrappers that are gone. CTest runs it after
# the process tests (FIXTURES_CLEANUP), which catches a test it killed at its
# TIMEOUT, and before them (FIXTURES_SETUP), which catches a run
# that was killed as a whole.
set -u
run=${1:?usage: cleanup.sh <run-folder>}

# The session of a process from /proc/<pid>/stat: the fields after the name
# in parentheses are the state, the parent, the group and the session.
session_of() {
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  set -- ${stat##*) }
  [ "$1" != Z ] && echo "$4"
}

# The state letter in the text of a /proc/<pid>/stat.
state_of() {
  set -- ${1##*) }
  echo "$1"
}

# Kills every process of the session, until none is left (a second at most).
end_session() {
  case $1 in '' | *[!0-9]* | 0 | 1) return ;; esac
  tries=0
  while [ $tries -lt 100 ]; do
    left=""
    for dir in /proc/[0-9]*; do
      pid=${dir#/proc/}
      [ "$(session_of "$pid")" = "$1" ] && left="$left $pid"
    done
    [ -z "$left" ] && return
    echo "cleanup: killing session $1:$left"
    kill -KILL $left 2>/dev/null
    sleep 0.01
    tries=$((tries + 1))
  done
}

end_sessions() {
  for entry in "$run"/sessions/*; do
    [ -f "$entry" ] || continue
    end_session "$(basename "$entry")"
    rm -f "$entry"
  done
}

# A tmux server and the sessions of its panes, whose shells lead them.
end_tmux_server() {
  panes=$(tmux -S "$1" list-panes -a -F '#{pane_pid}' 2>/dev/null)
  echo "cleanup: ending the tmux server of $1"
  tmux -S "$1" kill-server 2>/dev/null
  for pane in $panes; do end_session "$pane"; done
}

end_tmux_servers() {
  for entry in "$run"/tmux/*; do
    [ -f "$entry" ] || continue
    folder=$(cat "$entry")
    case $folder in /tmp/bc-pane-*) ;; *) rm -f "$entry"; continue ;; esac
    if command -v tmux >/dev/null 2>&1; then
      for socket in "$folder"/tmux-*/*; do
        [ -S "$socket" ] && end_tmux_server "$socket"
      done
    fi
    rm -rf "$folder" "$entry"
  done
}

# faketime names its files after the wrapper's process id; a wrapper killed
# with SIGKILL leaves them, and a later one with the same id fails on them.
remove_stale_clock_files() {
  for file in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [ -O "$file" ] || continue
    pid=${file##*_}
    case $pid in '' | *[!0-9]*) continue ;; esac
    if ! state=$(cat "/proc/$pid/stat" 2>/dev/null) || [ "$(state_of "$state")" = Z ]; then
      echo "cleanup: removing $file"
      rm -f "$file"
    fi
  done
}

mkdir -p "$run" || exit 1
end_sessions
end_tmux_servers
remove_stale_clock_files
exit 0
