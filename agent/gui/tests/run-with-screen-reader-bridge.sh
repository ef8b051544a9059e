#!/bin/sh
# Runs a widget test program under an X server and a session bus of its own with Qt's AT-SPI
# bridge on (the offscreen platform has no accessibility bridge, so accessibility events never
# flow there). The accessibility bus is started first: the bridge only connects to one that runs.
# Usage: run-with-screen-reader-bridge.sh PROGRAM [ARGS...]
set -eu
if [ "${IXO_BRIDGE_INNER:-}" != 1 ]; then
  exec xvfb-run -a dbus-run-session -- env IXO_BRIDGE_INNER=1 "$0" "$@"
fi
# Leaks are looked for in the same test's offscreen run; here the X and D-Bus client libraries
# and the bridge's caches (not ours) would be reported.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
exec env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 IXO_REQUIRE_ACCESSIBILITY=1 "$@"
