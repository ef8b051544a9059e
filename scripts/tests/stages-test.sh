#!/usr/bin/env bash
# scripts/test's optional stages under the deadline (scripts/lib/stages.sh), with a fake stage: one
# still running at the deadline is stopped with every process it started, also one in a session of
# its own and one that ignores TERM, and is named as skipped, not failed; one that ends in time
# keeps its result; one with too little time left does not start; the table is printed after.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/stages.sh"
stage_kill_after=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {
  if eval "$2"; then echo "ok $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}
# A process that is there and not a zombie.
alive() { [ -e "/proc/$1" ] && ! grep -q '^[0-9]* ([^)]*) Z' "/proc/$1/stat" 2>/dev/null; }

# The fake stage: a child in a session of its own (as a test's X server may be), a child that
# ignores TERM, and the stage itself waiting; the children's ids go to the file $1.
cat >"$scratch/stage" <<'EOF'
#!/usr/bin/env bash
setsid sleep 300 &
echo $! >>"$1"
bash -c 'trap "" TERM; exec sleep 300' &
echo $! >>"$1"
echo started >"$1.started"
sleep 300
EOF
chmod +x "$scratch/stage"

# Stopped at the deadline.
started=$(date +%s)
stage_deadline=$((started + 2))
stage_min_seconds=1
timed_within "slow stage" "$scratch/stage" "$scratch/pids"
rc=$?
took=$(($(date +%s) - started))
check "the stage ran" '[ -f "$scratch/pids.started" ]'
check "a stopped stage returns 124 and says it was stopped" '[ "$rc" -eq 124 ] && [ "$stage_stopped" -eq 1 ]'
check "a stopped stage is named as skipped at the deadline" '[[ "${stage_result[-1]}" == "skipped: stopped at the deadline after "* ]]'
check "it ends soon after the deadline ($took s)" '[ "$took" -lt 20 ]'
mapfile -t pids <"$scratch/pids"
check "both children were started" '[ "${#pids[@]}" -eq 2 ]'
for p in "${pids[@]}"; do
  check "child $p is gone" '! alive "$p"'
done

# Ends in time: its own result.
stage_deadline=$(($(date +%s) + 60))
timed_within "failing stage" bash -c 'exit 3'
rc=$?
check "a stage that ends in time keeps its exit code" '[ "$rc" -eq 3 ] && [ "$stage_stopped" -eq 0 ]'
check "and is named as failed" '[ "${stage_result[-1]}" = "failed (3)" ]'
timed_within "good stage" true
check "a stage that succeeds is ok" '[ "${stage_result[-1]}" = ok ]'

# Too little time left: not started.
stage_deadline=$(($(date +%s) + 5))
stage_min_seconds=30
timed_within "late stage" touch "$scratch/late"
rc=$?
check "a stage without time left does not start" '[ "$rc" -eq 124 ] && [ ! -e "$scratch/late" ]'
check "and is named as skipped" '[[ "${stage_result[-1]}" == "skipped: "*" s left before the deadline" ]]'

table=$(stage_table)
echo "$table"
for name in "slow stage" "failing stage" "good stage" "late stage"; do
  check "the table names $name" 'grep -q "^$name " <<<"$table"'
done

echo "$failures failed checks"
[ "$failures" -eq 0 ]
