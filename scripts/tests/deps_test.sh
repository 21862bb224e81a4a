#!/bin/sh
# scripts/deps beside another apt-get: a copy of it in a throw-away tree,
# with stand-ins for apt-get, dpkg-query and sudo first on PATH. Each
# apt-get call is noted; a lock held for a number of calls makes those
# fail as apt does ("Could not get lock"). A lock held for a while is
# waited for (each call passes the wait on to apt as well); one held for
# longer than the wait fails, naming the lock; another failure is not
# tried again.
#   deps_test.sh SOURCE_TREE
set -eu
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/deps-test.XXXXXX")
mkdir -p "$work/src/scripts/packages" "$work/bin"
cp "$source/scripts/deps" "$work/src/scripts/"
echo "tove-missing-package  # not there" >"$work/src/scripts/packages/run.txt"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
sleep "${SLOW_query:-0}"
exit 1
EOF
cat >"$work/bin/sudo" <<'EOF'
#!/bin/sh
exec "$@"
EOF
# The lock of the lists (update) or of dpkg (install) is held for the
# first $HELD_<what> calls; FAIL_<what>: the call fails otherwise;
# SLOW_<what>: each call takes that many seconds (SLOW_query: dpkg-query).
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/sh
what=install
for a; do [ "$a" = update ] && what=update; done
echo "$what $*" >>"$CALLS"
eval "slow=\${SLOW_$what:-}"
[ -z "$slow" ] || sleep "$slow"
n=$(grep -c "^$what " "$CALLS")
eval "held=\${HELD_$what:-0} fail=\${FAIL_$what:-}"
if [ "$n" -le "$held" ]; then
  case $what in
    update) echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2 ;;
    *) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2 ;;
  esac
  exit 100
fi
if [ -n "$fail" ]; then
  echo "E: $fail" >&2
  exit 100
fi
EOF
chmod +x "$work/bin/"*

failed=0
count() {  # count WHAT: the apt-get calls of the case that were WHAT
  grep -c "^$1 " "$calls" || :
}
# case_run NAME STATUS UPDATES INSTALLS MESSAGE [VAR=VALUE...]: deps run
# with the variables must exit with the status (0, or 1 for any failure)
# after that many calls of each (many: two or more), its output holding
# the message.
case_run() {
  name=$1 expect=$2 updates=$3 installs=$4 says=$5
  shift 5
  calls=$work/$name.calls
  : >"$calls"
  status=0
  env PATH="$work/bin:$PATH" CALLS="$calls" TOVE_DEPS_LOCK_POLL=0.1 "$@" \
    "$work/src/scripts/deps" run >"$work/$name.out" 2>&1 || status=$?
  fault=
  if [ "$expect" = 0 ] && [ $status -ne 0 ]; then
    fault="failed (exit $status)"
  elif [ "$expect" != 0 ] && [ $status -eq 0 ]; then
    fault="passed, but should fail"
  elif { [ "$updates" != many ] && [ "$(count update)" -ne "$updates" ]; } ||
       { [ "$updates" = many ] && [ "$(count update)" -lt 2 ]; } || [ "$(count install)" -ne "$installs" ]; then
    fault="called apt-get update $(count update) and install $(count install) times, not $updates and $installs"
  elif grep -v -- "-o DPkg::Lock::Timeout=[1-9]" "$calls" | grep -q .; then
    fault="called apt-get without waiting for dpkg's lock: $(grep -v -- "-o DPkg::Lock::Timeout=" "$calls" | head -n 1 || :)"
  elif ! grep -qF -- "$says" "$work/$name.out"; then
    fault="does not say \"$says\""
  fi
  if [ -n "$fault" ]; then
    echo "FAIL: $name: $fault; its output:" >&2
    sed 's/^/  /' "$work/$name.out" >&2
    failed=1
  else
    echo "$name: as expected"
  fi
}

case_run free 0 1 1 "Installing missing packages: tove-missing-package"
case_run lists_busy 0 3 1 "the package manager is busy (E: Could not get lock /var/lib/apt/lists/lock." HELD_update=2
case_run dpkg_busy 0 1 2 "Could not get lock /var/lib/dpkg/lock-frontend" HELD_install=1
case_run busy_too_long 1 many 0 "E: Could not get lock /var/lib/apt/lists/lock" HELD_update=1000 TOVE_DEPS_LOCK_WAIT=1
# The wait is counted from the first try, in full: started half a second
# into the run, a try that takes most of the wait is made again (a count
# in whole seconds of the run would end at its first second).
case_run slow_busy 1 many 0 "E: Could not get lock /var/lib/apt/lists/lock" HELD_update=1000 SLOW_query=0.5 \
  SLOW_update=0.6 TOVE_DEPS_LOCK_WAIT=1
case_run other_failure 1 1 1 "E: Unable to locate package tove-missing-package" \
  FAIL_install="Unable to locate package tove-missing-package"
[ $failed -eq 0 ] || exit 1
rm -rf "$work"
echo "scripts/deps: all cases passed"
