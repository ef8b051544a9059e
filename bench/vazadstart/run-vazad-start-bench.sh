#!/bin/sh
# Vazad's start under Xvfb with openbox: median of 10 of vazad to "mainFrm visible", of the
# headless program to its log-in, of a minimal Qt Widgets program to its first window.
# Usage: run-vazad-start-bench.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
b=$(cd "$1" && pwd)
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- env QT_QPA_PLATFORM=xcb /usr/bin/python3 \
  "$here/vazad_start_bench.py" "$b/agent/gui/vazad/vazad" "$b/agent/gui/vazad/vazad-headless" \
  "$b/bench/vazadstart/vazad-start-minimal" "$b/sim/ccserver/ixo-sim-contactcentre" "$b/platform/registry/ixo-reg"
