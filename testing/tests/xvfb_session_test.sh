#!/bin/sh
# testing/xvfb-session: the command runs on a server of its own, its exit
# status is the session's, and the server is ended after it, also when it
# misses the signal that should end it. The session runs the Xvfb and xauth
# it is given (TOVE_XVFB, TOVE_XAUTH: the configure's), not those PATH finds
# first, and records the display it took (TOVE_TEST_DISPLAYS). No display
# number needs to be free: the stand-in servers name one that another
# server holds.
#   xvfb_session_test.sh path/to/xvfb-session
set -eu
session=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tove-xvfb-test.XXXXXX")
holder=
finish() {
  if [ -n "$holder" ]; then
    : >"$work/release"
    wait "$holder" || :
  fi
  rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
now() { date +%s.%N; }
# Seconds since $1, to a tenth.
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
# $1 <= $2 <= $3, as numbers.
within() { awk -v lo="$1" -v x="$2" -v hi="$3" 'BEGIN { exit !(lo <= x && x <= hi) }'; }

# The Xvfb and xauth PATH finds first are stand-ins that fail.
xvfb=${TOVE_XVFB:-$(command -v Xvfb || :)}
xauth=${TOVE_XAUTH:-$(command -v xauth || :)}
mkdir "$work/decoys"
for program in Xvfb xauth; do
  printf '#!/bin/sh\necho "the %s on PATH was run" >&2\nexit 1\n' "$program" >"$work/decoys/$program"
  chmod +x "$work/decoys/$program"
done
decoyed="$work/decoys:$PATH"

# A real server: the command reaches it, and its status is the session's.
if [ -n "$xvfb" ] && command -v xdpyinfo >/dev/null; then
  # The command finds the server by the cookie file it was given, which is
  # the session's own.
  # Its record names the display, the server and the server's socket as
  # stat(1) tells the file while the server runs, and on its second line
  # the test (TOVE_TEST_NAME: this test's own, which the run's check of the
  # desktop group knows).
  test_name=${TOVE_TEST_NAME:-testing_xvfb_session}
  PATH=$decoyed TOVE_XVFB=$xvfb TOVE_XAUTH=$xauth TOVE_TEST_DISPLAYS=$work/displays-real TOVE_TEST_NAME=$test_name \
    "$session" sh -c '
    xdpyinfo >/dev/null && pgrep -f -- "^([^ ]*/)?Xvfb .*-auth $XAUTHORITY " &&
      stat -c "${DISPLAY#:} %d:%i:%.9Z" "/tmp/.X11-unix/X${DISPLAY#:}"' >"$work/server" ||
    fail "xdpyinfo could not reach the session's server, or it was not found"
  server=$(head -n 1 "$work/server")
  case $server in
    '' | *[!0-9]*) fail "the session's server could not be found (found '$server')" ;;
    *) if kill -0 "$server" 2>/dev/null; then fail "the server ($server) still runs after the session"; fi ;;
  esac
  set -- $(tail -n 1 "$work/server")
  record=$(cat "$work/displays-real"/* 2>/dev/null || :)
  case $record in
    "$1 $server "[0-9]*" $2
$test_name") ;;
    *) fail "the display is recorded as '$record', not '$1 $server <start time> $2' and '$test_name'" ;;
  esac
  status=0
  PATH=$decoyed TOVE_XVFB=$xvfb TOVE_XAUTH=$xauth "$session" sh -c 'exit 7' || status=$?
  [ "$status" = 7 ] || fail "the session ended with $status, not the command's 7"
else
  echo "Xvfb or xdpyinfo is not installed: the real server's case is not run" >&2
fi

# A stand-in server that writes a display number as Xvfb does and takes
# SIGTERM as $FAKE_MODE says: "misses-one" lets the first one pass (as a
# server does whose signal lands just before it waits for clients),
# "ignores" never ends on it; "gone" ends by itself at once (a server that
# fails after its start). It makes no socket, and the number it names is
# held by a real server of the test's own where Xvfb is there: the session
# looks for its socket in a folder standing for /tmp, which has none.
held=99
if [ -n "$xvfb" ]; then
  TOVE_XVFB=$xvfb TOVE_XAUTH=$xauth "$session" sh -c '
    echo "${DISPLAY#:}" >"$1.new" && mv "$1.new" "$1"
    while [ ! -e "$2" ]; do sleep 0.05; done' holder "$work/held" "$work/release" &
  holder=$!
  while [ ! -s "$work/held" ] && kill -0 "$holder" 2>/dev/null; do sleep 0.05; done
  held=$(cat "$work/held" 2>/dev/null) || { fail "the server holding a display did not start"; held=99; }
fi
mkdir -p "$work/x/.X11-unix"
mkdir "$work/bin"
cat >"$work/bin/Xvfb" <<'FAKE'
#!/bin/sh
echo $$ >"$FAKE_LOG.pid"
terms=0
on_term() {
  terms=$((terms + 1))
  echo term >>"$FAKE_LOG"
  if [ "$FAKE_MODE" = misses-one ] && [ $terms -ge 2 ]; then exit 0; fi
}
trap on_term TERM
echo "$FAKE_DISPLAY" >&3
[ "$FAKE_MODE" = gone ] && exit 1
while :; do sleep 0.02; done
FAKE
chmod +x "$work/bin/Xvfb"

for mode in misses-one ignores gone; do
  log="$work/$mode"
  : >"$log"
  start=$(now)
  PATH=$decoyed TOVE_XVFB=$work/bin/Xvfb TOVE_XAUTH=$xauth TOVE_TEST_DISPLAYS=$work/displays-$mode TOVE_TEST_NAME= \
    TOVE_XVFB_SESSION_X_ROOT=$work/x FAKE_DISPLAY=$held FAKE_MODE=$mode FAKE_LOG=$log \
    timeout 30 "$session" sleep 0.3 || fail "$mode: the session failed or did not end"
  took=$(since "$start")
  terms=$(wc -l <"$log")
  pid=$(cat "$log.pid")
  if kill -0 "$pid" 2>/dev/null; then
    fail "$mode: the server still runs after the session"
    kill -KILL "$pid" 2>/dev/null || :
  fi
  case $mode in
    misses-one)
      [ "$terms" -eq 2 ] || fail "misses-one: the server was sent $terms signals, not 2"
      # The record: the display, the server, its start time and (there is
      # none of this stand-in) its socket; its test has no name here.
      record=$(cat "$work/displays-$mode"/* 2>/dev/null || :)
      case $record in
        "$held $pid "[0-9]*" -") ;;
        *) fail "misses-one: the display is recorded as '$record', not '$held $pid <start time> -'" ;;
      esac
      within 0 "$took" 2 || fail "misses-one: the session took $took s"
      ;;
    ignores)
      [ "$terms" -ge 20 ] || fail "ignores: the server was sent only $terms signals before it was killed"
      within 4 "$took" 9 || fail "ignores: the session took $took s, not about 5 s"
      ;;
    gone)
      within 0 "$took" 2 || fail "gone: the session took $took s"
      ;;
  esac
done

# A test program's listing of its tests (ctest's discovery) runs without a
# server, and no display is recorded for it.
listed=$(env -u DISPLAY TOVE_XVFB="$work/bin/Xvfb" TOVE_TEST_DISPLAYS="$work/displays-list" \
  "$session" sh -c 'echo "${DISPLAY:-no display}"' program --gtest_list_tests) || fail "the listing failed"
[ "$listed" = "no display" ] || fail "the listing ran on display $listed"
[ -z "$(ls "$work/displays-list" 2>/dev/null)" ] || fail "a display was recorded for the listing"

[ $failures -eq 0 ] || exit 1
echo "xvfb-session: all cases passed"
