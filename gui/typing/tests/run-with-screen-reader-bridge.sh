#!/bin/sh
# Runs a widget test program under an X server, a session bus and an accessibility bus of its own
# with Qt's AT-SPI bridge on (the offscreen platform has no accessibility bridge, so accessibility
# events never flow there). The X session starts the accessibility bus first: the bridge only
# connects to one that runs. A program that hangs is ended after 150 s with the servers' logs,
# before ctest's time-out.
# Usage: run-with-screen-reader-bridge.sh PROGRAM [ARGS...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# Leaks are looked for in the same test's offscreen run; here the X and D-Bus client libraries
# and the bridge's caches (not ours) would be reported.
exec "$here/../../../testsupport/gui/x-session" --screen 1280x1024x24 --a11y --guard 150 -- \
  env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QT_QPA_PLATFORM=xcb \
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 IXO_REQUIRE_ACCESSIBILITY=1 "$@"
