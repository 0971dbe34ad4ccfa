#!/usr/bin/env bash
# scripts/demo on programs built already: a SIGHUP to the demo alone ends frhost as Ctrl-C does
# (the dialog closed, the plug-in destroyed, exit 0), and the demo stops its server and ends.
set -uo pipefail
source_root=$1
build=$2
work=$(mktemp -d /tmp/frdemo-XXXXXX)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill -TERM "$demo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- demo output:"; cat "$work/demo.out"; exit 1; }

FR_DEMO_BUILD=$build FR_DEMO_ROOT=$work/root FRUI_LIVE_PORT=0 bash "$source_root/scripts/demo" >"$work/demo.out" 2>&1 &
demo_pid=$!
host_pid=
for _ in $(seq 1 300); do  # up to 30 s for the viewer's address
  grep -q 'demo: open http://' "$work/demo.out" && break
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before the viewer started"
  sleep 0.1
done
grep -q 'demo: open http://' "$work/demo.out" || fail "no viewer address within 30 s"
host_pid=$(sed -n 's/^demo: frhost (pid \([0-9]*\)) started$/\1/p' "$work/demo.out")
[ -n "$host_pid" ] || fail "the demo named no frhost pid"

kill -HUP "$demo_pid"
wait "$demo_pid"
status=$?
demo_pid=
[ "$status" -eq 0 ] || fail "the demo exited with $status after SIGHUP"
kill -0 "$host_pid" 2>/dev/null && fail "frhost (pid $host_pid) still runs after the demo ended"
grep -q -E '^frhost: SIG(HUP|TERM) received$' "$work/root/log/frhost.out" || fail "frhost was not asked to stop"
grep -q 'closed after 0 queries' "$work/root/log/frhost.out" || fail "the dialog was not closed"
grep -q '^frhost: plug-in destroyed$' "$work/root/log/frhost.out" || fail "the plug-in was not destroyed"
grep -q '^demo: server stopped$' "$work/demo.out" || fail "the demo did not stop its server"
echo "PASS"
