#!/bin/sh
# Usage: start_and_close.sh <Dungeon binary> <data folder>
# The program is copied into a temporary folder first, its data folder
# linked beside it: the single-instance guard belongs to the program's path,
# so this test never meets a copy that somebody started from the build
# folder.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/tove-dungeon-test.XXXXXX")
first=""
tag=$(basename "$work")
# The guard's lock files of this run: named after the program's path
# (separators and other bytes escaped) in $XDG_RUNTIME_DIR or, without it,
# in /tmp/tove-locks-<uid>. One exists while a copy holds the guard.
guard_files() {
  for dir in "${XDG_RUNTIME_DIR:-/nonexistent}" "/tmp/tove-locks-$(id -u)"; do
    for f in "$dir"/tove-*"$tag"*; do
      [ -e "$f" ] && echo "$f"
    done
  done
}
# Waits (a minute at most: the machine may be busy) until the copy started
# as $1 holds the guard; false when it ended or the minute passed.
wait_for_guard() {
  i=0
  while [ $i -lt 600 ]; do
    kill -0 "$1" 2>/dev/null || return 1
    [ -n "$(guard_files)" ] && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}
cleanup() {
  [ -n "$first" ] && kill -KILL "$first" 2>/dev/null
  guard_files | while read -r f; do rm -f "$f"; done
  rm -rf "$work"
}
trap cleanup EXIT
cp "$1" "$work/Dungeon"
ln -s "$2" "$work/data"
cd "$work"
# The start-up dialog is answered by its scripted form ("ゲームスタート").
export TOVE_DIALOG_SCRIPT="click:1"

./Dungeon &
first=$!
if ! wait_for_guard "$first"; then
  echo "FAIL: the first copy did not keep running with the guard"; exit 1
fi

# A second start from the same path gives way at once (it does not wait for
# the first copy; the bound is loose for a busy machine).
start=$(date +%s)
timeout 50 ./Dungeon
rc=$?
if [ $rc -ne 0 ]; then echo "FAIL: the second copy ended with $rc"; exit 1; fi
if [ $(( $(date +%s) - start )) -gt 40 ]; then echo "FAIL: the second copy took too long"; exit 1; fi
if ! kill -0 "$first" 2>/dev/null; then
  echo "FAIL: the first copy ended when the second started"; exit 1
fi

# A close request (the window manager's, or a termination signal) ends the
# main routine, and the program returns 0, within a second.
sent=$(date +%s%N)
kill -TERM "$first"
i=0
while kill -0 "$first" 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
took=$(( ($(date +%s%N) - sent) / 1000000 ))
if kill -0 "$first" 2>/dev/null; then echo "FAIL: the program did not end after the close request"; exit 1; fi
wait "$first"
rc=$?
first=""
if [ $rc -ne 0 ]; then echo "FAIL: the program ended with $rc"; exit 1; fi
if [ $took -gt 1000 ]; then echo "FAIL: the program took $took ms to end after the close request"; exit 1; fi

# After it ended, the guard is free: a new copy runs again.
./Dungeon &
first=$!
if ! wait_for_guard "$first"; then echo "FAIL: the guard was not released"; exit 1; fi
kill -TERM "$first"; wait "$first"; first=""
echo "ok"
