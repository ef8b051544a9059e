#!/bin/sh
# Runs the current-contacts check of the vazad program under an X server with a window manager and
# a session bus of its own (the accessibility bus starts on the session bus at first use).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- env QT_QPA_PLATFORM=xcb \
  /usr/bin/python3 "$here/vazad_contacts_check.py" "$@"
