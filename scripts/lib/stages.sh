# What scripts/test's stages share: each stage's wall and CPU time and its result, and the deadline
# every optional stage runs under. Sourced; it sets no shell options.
#
#   stage_deadline=SECONDS   the time (as date +%s) by which every optional stage has ended
#   timed NAME COMMAND...    runs a stage to its end: records its times and result, returns its
#                            exit code
#   timed_within NAME COMMAND...
#                            the same under the time left before stage_deadline: a stage still
#                            running then is stopped, with every process it started (its whole
#                            tree, also those in sessions or process groups of their own), and
#                            recorded as skipped, not failed; stage_stopped says so (1) and it
#                            returns 124. With less than stage_min_seconds left it does not start.
#   skipped NAME WHY         records a stage that did not run
#   stage_table              prints the stages, their times and results

stage_names=() stage_wall=() stage_cpu=() stage_result=()
stage_deadline=${stage_deadline:-0}
stage_min_seconds=${stage_min_seconds:-30}
# How long a stopped stage's processes have after TERM before they get KILL.
stage_kill_after=${stage_kill_after:-10}
stage_stopped=0

# _stage_record NAME RC TIMING-FILE [RESULT]: the times /usr/bin/time wrote (its last line).
_stage_record() {
  local name=$1 rc=$2 file=$3 result=${4:-}
  local wall user sys
  read -r wall user sys < <(tail -n 1 "$file")
  case $wall in [0-9]*) ;; *) wall=0 user=0 sys=0 ;; esac
  stage_names+=("$name")
  stage_wall+=("${wall%.*}")
  stage_cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", u + s }')")
  if [ -z "$result" ]; then
    result=$([ "$rc" -eq 0 ] && echo ok || echo "failed ($rc)")
  fi
  stage_result+=("$result")
  echo "-- $name: ${wall%.*} s wall, ${stage_cpu[-1]} s CPU"
}

timed() {
  local name=$1; shift
  local rc file
  file=$(mktemp)
  /usr/bin/time -f '%e %U %S' -o "$file" "$@"
  rc=$?
  _stage_record "$name" "$rc" "$file"
  rm -f "$file"
  return "$rc"
}

skipped() {
  stage_names+=("$1"); stage_wall+=("-"); stage_cpu+=("-"); stage_result+=("skipped: $2")
  echo "== $1: skipped: $2 =="
}

# The processes whose environment holds TOKEN: a stage's every process, wherever it moved to.
_stage_processes() {
  grep -lzxF "IXO_STAGE_TOKEN=$1" /proc/[0-9]*/environ 2>/dev/null | sed -e 's|^/proc/||' -e 's|/environ$||'
}

# Stops every process of a stage: TERM, then KILL to what is still there stage_kill_after seconds
# later; returns once none is left (a process that KILL does not end within 10 s more is named).
_stage_stop() {
  local token=$1 round pids signal=TERM
  for round in $(seq 1 $((stage_kill_after * 4 + 40))); do
    mapfile -t pids < <(_stage_processes "$token")
    [ ${#pids[@]} -gt 0 ] || return 0
    [ "$round" -le $((stage_kill_after * 4)) ] || signal=KILL
    kill "-$signal" "${pids[@]}" 2>/dev/null
    sleep 0.25
  done
  echo "stage processes still there: ${pids[*]}" >&2
  return 0
}

timed_within() {
  local name=$1; shift
  local now left rc file token started
  stage_stopped=0
  now=$(date +%s)
  left=$((stage_deadline - now))
  if [ "$left" -lt "$stage_min_seconds" ]; then
    skipped "$name" "${left} s left before the deadline"
    stage_stopped=1
    return 124
  fi
  file=$(mktemp)
  # The token marks every process the stage starts; timeout stops the stage's own process group,
  # the token finds the rest (a test's X server or bus in a session of its own, ninja's jobs).
  token=ixo-stage-$$-$BASHPID-$RANDOM$RANDOM
  started=$now
  IXO_STAGE_TOKEN=$token /usr/bin/time -f '%e %U %S' -o "$file" timeout --kill-after="$stage_kill_after" "$left" "$@"
  rc=$?
  if { [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; } && [ "$(date +%s)" -ge $((started + left)) ]; then
    _stage_stop "$token"
    stage_stopped=1
    _stage_record "$name" "$rc" "$file" "skipped: stopped at the deadline after $(($(date +%s) - started)) s"
    rm -f "$file"
    return 124
  fi
  _stage_record "$name" "$rc" "$file"
  rm -f "$file"
  return "$rc"
}

stage_table() {
  local i
  printf '%-14s %9s %9s  %s\n' stage "wall (s)" "CPU (s)" result
  for i in "${!stage_names[@]}"; do
    printf '%-14s %9s %9s  %s\n' "${stage_names[$i]}" "${stage_wall[$i]}" "${stage_cpu[$i]}" "${stage_result[$i]}"
  done
}
