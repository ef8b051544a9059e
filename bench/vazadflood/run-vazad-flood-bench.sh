#!/usr/bin/env bash
# The flood benchmark, by hand: VazadFloodTest (the real main window against the simulated
# servers in one process) with 500,000 state messages from the contact-centre simulator, plain
# and encrypted; prints per link the time, the rate, the process's memory at the start, the end
# and its peak, and the time from F7 to the server's record of "activateAgent".
# Usage: run-vazad-flood-bench.sh BUILD_DIR [MESSAGES]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [MESSAGES]}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
IXO_FLOOD_MESSAGES=${2:-500000} "$build/agent/gui/vazad/VazadFloodTest" 2>&1 | grep -E '^(plain|encrypted):|FAILED|OK \]'
