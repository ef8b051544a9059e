#!/bin/sh
# Runs the screen-reader client against grid-look under an X server, a window manager and the
# accessibility bus of its own (Qt's accessibility bridge needs a windowing platform; the offscreen
# one has none; the window manager makes the grid's window active, as a screen reader meets it).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testsupport/gui/x-session" --a11y --wm --guard 100 -- env QT_QPA_PLATFORM=xcb /usr/bin/python3 "$here/grid_atspi_client.py" "$1"
