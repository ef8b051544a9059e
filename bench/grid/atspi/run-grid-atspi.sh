#!/bin/sh
# Runs the screen-reader client against grid-look under an X server and a session bus of its
# own (Qt's accessibility bridge needs a windowing platform; the offscreen one has none). The
# accessibility bus is started by the session bus on first use (at-spi-bus-launcher).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
exec xvfb-run -a dbus-run-session -- env QT_QPA_PLATFORM=xcb /usr/bin/python3 "$here/grid_atspi_client.py" "$1"
