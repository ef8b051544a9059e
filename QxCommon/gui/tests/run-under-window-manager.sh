#!/bin/sh
# Runs a widget test program on an X server of its own with a window manager (openbox), so
# window states that the manager keeps (_NET_WM_STATE) can be read back with xprop.
# Usage: run-under-window-manager.sh PROGRAM [ARGS...]
set -eu
if [ "${IXO_WM_INNER:-}" != 1 ]; then
  exec xvfb-run -a env IXO_WM_INNER=1 "$0" "$@"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# The manager is up once it announces itself on the root window.
i=0
while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1))
  if [ "$i" -gt 600 ]; then echo "openbox did not start" >&2; exit 1; fi
  sleep 0.1
done
env QT_QPA_PLATFORM=xcb IXO_REQUIRE_WINDOW_MANAGER=1 "$@"
