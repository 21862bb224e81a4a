#!/bin/sh
# Usage: start_and_close.sh <Dungeon binary>
# The program is copied into a temporary folder first: the single-instance
# guard belongs to the program's path, so this test never meets a copy that
# somebody started from the build folder.
set -u
work=$(mktemp -d /tmp/tove-dungeon-test.XXXXXX)
first=""
cleanup() {
  [ -n "$first" ] && kill -KILL "$first" 2>/dev/null
  # The guard's lock file is named after the program's path (separators and
  # other bytes escaped); remove the one of this run.
  tag=$(basename "$work")
  for dir in "${XDG_RUNTIME_DIR:-/nonexistent}" /tmp; do
    rm -f "$dir/tove-locks-$(id -u)/"*"$tag"*.lock 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
cp "$1" "$work/Dungeon"
cd "$work"
# The start-up dialog is answered by its scripted form ("ゲームスタート").
export TOVE_DIALOG_SCRIPT="click:1"

./Dungeon &
first=$!
sleep 2
if ! kill -0 "$first" 2>/dev/null; then
  echo "FAIL: the first copy did not keep running"; exit 1
fi

# A second start from the same path gives way at once.
start=$(date +%s)
timeout 20 ./Dungeon
rc=$?
if [ $rc -ne 0 ]; then echo "FAIL: the second copy ended with $rc"; exit 1; fi
if [ $(( $(date +%s) - start )) -gt 15 ]; then echo "FAIL: the second copy took too long"; exit 1; fi
if ! kill -0 "$first" 2>/dev/null; then
  echo "FAIL: the first copy ended when the second started"; exit 1
fi

# A close request (the window manager's, or a termination signal) ends the
# main routine, and the program returns 0.
kill -TERM "$first"
i=0
while kill -0 "$first" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$first" 2>/dev/null; then echo "FAIL: the program did not end after the close request"; exit 1; fi
wait "$first"
rc=$?
first=""
if [ $rc -ne 0 ]; then echo "FAIL: the program ended with $rc"; exit 1; fi

# After it ended, the guard is free: a new copy runs again.
./Dungeon &
first=$!
sleep 1
if ! kill -0 "$first" 2>/dev/null; then echo "FAIL: the guard was not released"; exit 1; fi
kill -TERM "$first"; wait "$first"; first=""
echo "ok"
