# What the demo's steps share. demo/lib/run-step sources it before a step's file, and
# demo/lib/run-part before a part of a step that runs as a program of its own. It sets no shell options.
#
#   root   the repository           build  its build folder (root/build)
#   shots  build/demo, the pictures DEMO_LIB  this folder
#   DEMO_SCRATCH  the demo's scratch folder (every program's data and cache folders are in it)

DEMO_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$DEMO_LIB/../.." && pwd)
build=$root/build
shots=$root/build/demo

# A record with its long numbers shortened and its secrets masked.
demo_mask() {
  sed -e 's/\([0-9]\{12\}\)[0-9]\{20,\}/\1.../g' -e 's/\(password\|encryptionKey\)="[^"]*"/\1="***"/g' "$@"
}

# Waits until FILE holds something, trying TRIES times DELAY seconds apart; false if it never does.
demo_wait_file() {
  local file=$1 tries=$2 delay=$3
  for _ in $(seq 1 "$tries"); do [ -s "$file" ] && return 0; sleep "$delay"; done
  [ -s "$file" ]
}

# Settings, logs and runtime folder of Vazad's own in DIR, so the demo never touches the user's.
demo_vazad_env() {
  local dir=$1
  export IXO_REGISTRY_HKCU=$dir/HKCU.reg IXO_REGISTRY_HKLM=$dir/HKLM.reg XDG_RUNTIME_DIR=$dir/run APPDATA=$dir/appdata
  mkdir -p "$dir/appdata" "$dir/run"
  chmod 700 "$dir/run"
}

# Starts the simulated contact centre (both servers) for Vazad in the background, its process in
# simpid: it writes connection "Demo" (itself, server-based telephony, the default) and the trust
# of its certificate into Vazad's hive ($IXO_REGISTRY_HKCU) before it writes the ports it took to
# DIR/ports; its output and record go to DIR/sim.log. ARGS: --scenario, --seed, --record, ...
# False (with the simulator's output) when it did not start.
demo_contactcentre() {
  local dir=$1
  shift
  "$build/sim/ccserver/ixo-sim-contactcentre" --demo-agent "$@" --ports-file "$dir/ports" \
    --cert-out "$dir/server.pem" --hive "$IXO_REGISTRY_HKCU" >"$dir/sim.log" 2>&1 &
  simpid=$!
  demo_wait_file "$dir/ports" 200 0.05 && return 0
  echo "ixo-sim-contactcentre did not start"
  cat "$dir/sim.log"
  return 1
}

# Stops the simulator demo_contactcentre started.
demo_sim_stop() {
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
}

# Runs FUNCTION DIR in a subshell, DIR a scratch folder of its own (0700, removed after); its exit
# code is FUNCTION's. Inside it errexit does not apply, so FUNCTION checks each stage and exits.
demo_in_scratch() {
  local dir rc=0
  dir=$(mktemp -d)
  chmod 700 "$dir"
  ( "$@" "$dir" ) || rc=$?
  rm -rf "$dir"
  return "$rc"
}

# Runs the step's step_look DIR (Vazad's window, see vazad-x.sh) under Xvfb with openbox for
# SECONDS at most, without the X and bus servers' chatter, then stops the simulator: the run's exit
# code in lrc.
demo_vazad_look() {
  local dir=$1 seconds=$2
  echo "-- vazad -autoregister -c Demo -l agent1 -p *** -e 1001, under Xvfb with openbox --"
  demo_xvfb "$seconds" 1280x800x24 "$DEMO_PART" step_look "$dir" 2>&1 \
    | grep -v -e 'Failed to set fd limit' -e '^dbus-daemon' -e '^SpiRegistry'
  lrc=${PIPESTATUS[0]}
  demo_sim_stop
}

# Vazad's log files go to DIR/logs.
demo_log_folder() {
  "$build/platform/registry/ixo-reg" set 'HKCU\Software\Ixo\Logging' LogFilePath REG_SZ "$1/logs"
}

# False when a log file below DIR/logs holds the demo agent's password.
demo_no_password_in_logs() {
  if grep -rlq -e secret "$1/logs"; then echo "a log file holds the password"; return 1; fi
  echo "no log file holds the password"
}

# False (saying which) when a picture NAME.png is missing or empty in build/demo.
demo_pictures() {
  local f
  for f in "$@"; do
    [ -s "$shots/$f.png" ] || { echo "no $f.png"; return 1; }
  done
}

# Runs COMMAND on an X server of its own (Xvfb with a screen of SCREEN, e.g. 1280x800x24) and a
# session bus of its own, for SECONDS at most.
demo_xvfb() {
  local seconds=$1 screen=$2
  shift 2
  timeout "$seconds" dbus-run-session -- xvfb-run -a -s "-screen 0 $screen" "$@"
}

# The same through testsupport/gui/x-session, with the accessibility bus and a window manager: the
# window checks of agent/gui/vazad/tests/window run under it.
demo_x_session() {
  timeout 280 "$root/testsupport/gui/x-session" --screen 1280x800x24 --a11y --wm --guard 270 -- "$@"
}

# A part of the current step run as a program of its own (under the wrappers above): the step's
# function FUNCTION with ARGS, e.g. demo_xvfb 180 1280x800x24 "$DEMO_PART" step_look "$dir".
DEMO_PART=$DEMO_LIB/run-part

# A look program (Vazad's window and the simulators in one process) under Xvfb with openbox, for
# SECONDS at most: demo_look SECONDS SCREEN PROGRAM ARGS...
demo_look() {
  local seconds=$1 screen=$2
  shift 2
  demo_xvfb "$seconds" "$screen" "$DEMO_LIB/openbox-run" "$@"
}
