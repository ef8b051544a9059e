#!/bin/sh
# Runs the exit check of the vazad program (both servers silent) under an X server with a window
# manager and a session bus and accessibility bus of its own.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# The X session's guard (270 s) ends a hung check, with its output, before ctest's time-out (300 s).
exec "$here/../../../../../testsupport/gui/x-session" --screen 1280x800x24 --a11y --wm --guard 270 -- \
  env QT_QPA_PLATFORM=xcb PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$here/vazad_end_check.py" "$@"
