# Vistrel (screen-pop): one web pop through the local listener, on a session bus of its own. The
# settings name a JScript rule that keeps the pop's contact, event and phone in SessionParams; a
# POST of a pop string (the contact data with its digest) runs it, and automation-call reads the
# kept value back over the bus. Checks: the rule ran (the value read back is not empty).
step_title="Vistrel: a web pop through the local listener, with a JScript rule"
step_targets=(ixo-reg vistrel automation-call)

step_run() {
  local vsdir vsrc=0
  vsdir=$(mktemp -d)
  cat >"$vsdir/rule.js" <<'RULE'
function Vistrel() {
  SessionParams.SetParamByName("lastPop", Params.ParamByName("contactId") + " " + Params.ParamByName("popEvent")
                               + " phone " + ParamByName("phone"));
}
RULE
  dbus-run-session -- "$DEMO_PART" step_pop "$vsdir" 2>&1 | grep -v "Failed to set fd limit" || vsrc=$?
  rm -rf "$vsdir"
  return "$vsrc"
}

# Runs under dbus-run-session: Vistrel with the rule in DIR, one pop, the rule's result read back.
step_pop() {
  set -euo pipefail
  dir=$1
  export IXO_REGISTRY_HKLM=$dir/HKLM.reg IXO_REGISTRY_HKCU=$dir/HKCU.reg XDG_RUNTIME_DIR=$dir
  port=$((20000 + RANDOM % 20000)); salt=demo-salt-16char
  reg() { "$build/platform/registry/ixo-reg" set 'HKLM\Software\Ixo\Farlane' "$@"; }
  reg VistrelPort REG_DWORD "$port"; reg VistrelConfigFile REG_SZ "$dir/rule.js"; reg VistrelPopSalt REG_SZ "$salt"
  "$build/screen-pop/vistrel" 2>/dev/null &
  vpid=$!
  for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.05; done
  created="20240101 10:00:00"; contact=C42
  hash=$(printf '%s' "$created::$contact::$salt" | md5sum | cut -d' ' -f1)
  data=$(printf 'vistrelHash=%s;createTime=%s;contactId=%s;popEvent=answer;phone=+46 8 123' "$hash" "$created" "$contact" | base64 -w0)
  echo "contact data: contactId=$contact popEvent=answer phone=+46 8 123 (digest $hash)"
  code=$(curl -s -o /dev/null -w '%{http_code}' --data-urlencode "popString=seqNo=0;complete=true;data=$data" "http://127.0.0.1:$port/")
  echo "POST popString to 127.0.0.1:$port -> HTTP $code"
  result=""
  for _ in $(seq 1 100); do
    result=$("$build/platform/automation/automation-call" --service QxVistrelLib.TQxVistrel \
      QxVistrelLib.SessionParams GetParamByName lastPop 2>/dev/null | sed 's/^GetParamByName: //')
    [ -n "$result" ] && break; sleep 0.05
  done
  echo "the rule ran: SessionParams.lastPop = \"$result\""
  curl -s -o /dev/null --data-urlencode "popString=terminate=1" "http://127.0.0.1:$port/"
  wait "$vpid"
  [ -n "$result" ]
}
