# What the steps' parts under an X server share (demo/lib/run-part and demo/lib/openbox-run
# source them): a window manager, Vazad's window logged in as the demo agent, the notes of its
# first start closed, the simulator's record waited on. The step's part sets d, the step's folder
# (Vazad's output, its logs and the simulator's record sim.log are there).

# Starts openbox (its process in obpid) and waits until it manages the screen.
x_openbox() {
  openbox >/dev/null 2>&1 &
  obpid=$!
  for _ in $(seq 1 600); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
}

# Starts Vazad logged in as agent1 at connection "Demo" (its process in vpid, its output in
# d/vazad.out) and waits until it shows its main window (its id in wid); false, with Vazad's output,
# when it shows none.
vazad_window() {
  "$root/build/agent/gui/vazad/vazad" -autoregister -c Demo -l agent1 -p secret -e 1001 >"$d/vazad.out" 2>&1 &
  vpid=$!
  wid=""
  for _ in $(seq 1 600); do
    grep -qs 'mainFrm visible' "$d"/logs/*AgentGUI*.log && wid=$(xdotool search --name '^Ixo Vazad \[' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$vpid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "vazad showed no window"; cat "$d/vazad.out"; return 1; }
}

# The start of a step's part in folder DIR (d): openbox, Vazad's window with the accessibility
# bus on, the start's notes closed.
vazad_look_start() {
  d=$1
  export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  x_openbox
  vazad_window || exit 1
  vazad_close_start_notes
}

# The server's log-in message comes first, then a first start's notice of the sound events it
# registered (which would take the focus later): OK (Return) closes each.
vazad_close_start_notes() {
  for _ in $(seq 1 50); do xdotool search --name '^Login message' >/dev/null 2>&1 && break; sleep 0.1; done
  if msg=$(xdotool search --name '^Login message' 2>/dev/null | head -1) && [ -n "$msg" ]; then
    xdotool windowactivate --sync "$msg" key Return; sleep 0.5
  fi
  for _ in $(seq 1 50); do xdotool search --name '^System update notification' >/dev/null 2>&1 && break; sleep 0.1; done
  if note=$(xdotool search --name '^System update notification' 2>/dev/null | head -1) && [ -n "$note" ]; then
    xdotool windowactivate --sync "$note" key Return 2>/dev/null; sleep 0.5
  fi
}

# Waits (at most 30 s) until the simulator received a request matching the pattern.
received() {
  for _ in $(seq 1 300); do grep -q -e "$1" "$d/sim.log" && return 0; sleep 0.1; done
  echo "the simulator did not receive $1"; return 1
}
