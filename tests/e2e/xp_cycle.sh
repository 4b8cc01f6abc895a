#!/usr/bin/env bash
# Windows XP: a backup moves the adapter's three profiles into the service key; the adapter is
# uninstalled; a restore started before it comes back waits for its registry keys, then for its
# device, disables it, puts the profiles back 10 s later and enables it 3 s after that.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" xp_cycle

e2e_set_windows winxp
e2e_install_adapter
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 3 700
e2e_device_on
e2e_start_viewer

echo "backup"
e2e_run_tool /b "$E2E_PREFIX_HW"
backup_start=$E2E_RUN_START
e2e_wait_starts 1 "$backup_start"
iface=$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID")
service=$(e2e_probe dump "$E2E_SERVICE_KEY")
e2e_check "backup ends within 10 s (took ${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 0 $((10000 + E2E_SLACK_MS))
e2e_check "interface key holds no profile after the backup" e2e_same "$(echo "$iface" | grep -c '^Static#')" 0
e2e_check "service key holds the three profiles, 890 bytes each, bytes intact" e2e_same "$(echo "$service" | grep '^Static#')" \
"Static#0000 type=3 size=890 pattern=0+zeros
Static#0001 type=3 size=890 pattern=1+zeros
Static#0002 type=3 size=890 pattern=2+zeros"
e2e_check "backup started only devcon rescan" e2e_same "$(e2e_commands_since "$backup_start" | cut -d' ' -f2-)" "devcon rescan"

echo "reinstall: adapter removed, restore started, keys back after 4 s, device after 8 s"
e2e_remove_adapter
e2e_device_off
e2e_probe watch-title Corvane 6000 >"$E2E_WORK/watch.txt" &
watch_pid=$!
appeared="$E2E_WORK/appeared"
( sleep 4; e2e_install_adapter; sleep 4; e2e_device_on; e2e_now_ms >"$appeared" ) &
appear_pid=$!
log_mark=$(e2e_log_count)
e2e_run_tool /r /log "$E2E_PREFIX_HW"
restore_start=$E2E_RUN_START
wait "$appear_pid" "$watch_pid"
e2e_wait_starts 3 "$restore_start"
e2e_stop_viewer

commands=$(e2e_commands_since "$restore_start")
echo "$commands" | sed 's/^/    /'
iface=$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID")
service=$(e2e_probe dump "$E2E_SERVICE_KEY")
e2e_check "restore started rescan, disable, enable in this order" e2e_same "$(echo "$commands" | cut -d' ' -f2-)" \
"devcon rescan
devcon disable *PID_BBBB*
devcon enable *PID_BBBB*"
t_disable=$(echo "$commands" | sed -n 2p | cut -d' ' -f1)
t_enable=$(echo "$commands" | sed -n 3p | cut -d' ' -f1)
# The device opens 8 s after the start natively; where making the keys takes longer (a slow
# machine), it opens later, and the tool's next look at it comes within 14 s of that.
device_at=$(($(cat "$appeared") - restore_start))
e2e_check "disable came once the device opened, within 14 s (device ${device_at} ms, disable ${t_disable:-none} ms)" \
  e2e_between "${t_disable:-0}" "$device_at" $((device_at + 14000 + E2E_SLACK_MS))
restore_log=$(e2e_log_lines_since "$log_mark")
# From the disable's return to the enable's start, and from the enable's return to the end.
l_disable=$(echo "$restore_log" | e2e_log_result_ms '[CreateProcess]cmdLine=devcon disable' | head -n 1)
l_enable=$(echo "$restore_log" | e2e_log_ms '[CreateProcess]cmdLine=devcon enable' | head -n 1)
l_enabled=$(echo "$restore_log" | e2e_log_result_ms '[CreateProcess]cmdLine=devcon enable' | head -n 1)
pauses=$(e2e_ms_from_to "${l_disable:-0}" "${l_enable:-0}")
after=$(e2e_ms_from_to "${l_enabled:-0}" "$E2E_RUN_END_DAY_MS")
e2e_check_timed "enable came 13 s after disable, by the tool's log (10 s and 3 s pauses: ${pauses} ms)" e2e_between "$pauses" 12500 15000
e2e_check_timed "run ended right after the enable in the tool's log (${after} ms)" e2e_between "$after" 0 4000
e2e_check "profiles are back in the interface key, bytes intact" e2e_same "$(echo "$iface" | grep '^Static#')" \
"Static#0000 type=3 size=890 pattern=0+zeros
Static#0001 type=3 size=890 pattern=1+zeros
Static#0002 type=3 size=890 pattern=2+zeros"
e2e_check "service key holds none any more" e2e_same "$(echo "$service" | grep -c '^Static#')" 0
e2e_check "trace shows every start with its result" e2e_same "$(grep -c '^\[CreateProcess\]cmdLine=' "$E2E_TRACE_LOG")/$(grep -c '^result=1 ret=' "$E2E_TRACE_LOG")" "4/4"
e2e_check "trace holds the disable command as started" e2e_file_has_line "$E2E_TRACE_LOG" '[CreateProcess]cmdLine=devcon disable *PID_BBBB*'
watch=$(cat "$E2E_WORK/watch.txt")
e2e_check_timed "host window existed and was never visible after its first paint ($watch)" \
  bash -c '[[ "$1" =~ existed=([0-9]+)\ .*visible-late=0$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]' _ "$watch"
e2e_finish
