#!/bin/sh
# Usage: no_display_programs.sh <program>...
# Starts each program with a window as a user without a display would (no
# DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER, no dialog script): each
# must end at once with a message about the display on stderr and a
# non-zero exit, instead of running on unseen.
set -u
status=0
work=$(mktemp -d "${TMPDIR:-/tmp}/tove-no-display.XXXXXX")
trap 'rm -rf "$work"' EXIT
for program in "$@"; do
  name=$(basename "$program")
  mkdir -p "$work/$name"
  cp "$program" "$work/$name/"  # its own folder: no running copy, no package beside it
  (cd "$work/$name" &&
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u TOVE_DIALOG_SCRIPT -u TOVE_DIALOG_LOG \
      XDG_RUNTIME_DIR="$work" HOME="$work/home" timeout 30 "./$name" >"$work/$name.out" 2>"$work/$name.err")
  rc=$?
  if [ $rc -eq 124 ]; then
    echo "FAIL: $name still ran after 30 s without a display"; status=1
  elif [ $rc -eq 0 ]; then
    echo "FAIL: $name ended with 0 without a display"; status=1
  elif ! grep -qi "display" "$work/$name.err"; then
    echo "FAIL: $name ended with $rc but said nothing about the display:"; cat "$work/$name.err"; status=1
  else
    echo "ok: $name ended with $rc: $(head -n 1 "$work/$name.err")"
  fi
done
# Nothing of a program that never ran stays behind (lock files included).
left=$(find "$work" -mindepth 1 -maxdepth 1 -name 'tove-*')
if [ -n "$left" ]; then echo "FAIL: left behind: $left"; status=1; fi
exit $status
