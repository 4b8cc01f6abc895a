#!/usr/bin/env bash
# A trace viewer whose thread has stopped (held in a debugger, a frozen session) must not hold
# the tool: a backup beside it ends within seconds and moves every profile, on Windows XP and on
# Windows 7.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" hung_viewer

e2e_install_adapter
e2e_device_on
mkdir -p "$E2E_APP/ProfileBackup"
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 3 700

"$WINE64" "$E2E_BUILD/e2e-progs/hung_viewer.exe" 300000 >/dev/null 2>&1 &
hung_pid=$!
e2e_probe wait-window TMainFrame "TRACE Window" 30000 || echo "the hung viewer's window did not appear"

echo "Windows XP backup beside a viewer that answers nothing"
e2e_set_windows winxp
log_from=$(e2e_log_count)
e2e_run_tool /b /log /status "$E2E_PREFIX_HW"
e2e_wait_starts 1 "$E2E_RUN_START"
e2e_check "backup ends within 10 s (took ${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 0 10000
e2e_check "backup ended 0" e2e_same "$E2E_RUN_RC" 0 || e2e_show_log_since "$log_from"
e2e_check "service key holds the three profiles" e2e_same "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep -c '^Static#0')" 3
e2e_check "interface key holds none" e2e_same "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep -c '^Static#')" 0

echo "Windows 7 backup beside the same viewer"
e2e_set_windows win7
log_from=$(e2e_log_count)
e2e_run_tool /b /log /status "$E2E_PREFIX_HW"
e2e_check "backup ends within 10 s (took ${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 0 10000
e2e_check "backup ended 0" e2e_same "$E2E_RUN_RC" 0 || e2e_show_log_since "$log_from"
e2e_check "the export ran and left two profile files" e2e_same "$(ls -1 "$E2E_APP/ProfileBackup" | grep -c "\.xml$")" 2
e2e_check "the hung viewer was still there all along" kill -0 "$hung_pid"

kill "$hung_pid" 2>/dev/null
wait "$hung_pid" 2>/dev/null
e2e_finish
