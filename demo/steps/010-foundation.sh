# The foundation's self-check: each line shows one unit at work. Checks: the self-check's own exit
# code.
step_title="Foundation self-check"
step_targets=(qxcommon-selfcheck)

step_run() {
  "$build/QxCommon/qxcommon-selfcheck"
}
