#!/bin/sh
# Runs a widget test program on an X server of its own with a window manager (openbox), so
# window states that the manager keeps (_NET_WM_STATE) can be read back with xprop. The X session
# has the manager up (announced on the root window) before the program starts, and ends a program
# that hangs after 150 s with the servers' logs, before ctest's time-out.
# Usage: run-under-window-manager.sh PROGRAM [ARGS...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testsupport/gui/x-session" --screen 1280x1024x24 --wm --guard 150 -- \
  env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QT_QPA_PLATFORM=xcb \
  IXO_REQUIRE_WINDOW_MANAGER=1 "$@"
