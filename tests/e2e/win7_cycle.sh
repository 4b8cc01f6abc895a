#!/usr/bin/env bash
# Windows 7: a backup has netsh export the connection's profiles into ProfileBackup beside the
# tool; a restore, once the device opens, adds every file found there back, 3 s apart. The 32-bit
# image runs as a 32-bit program on 64-bit Windows (code 15): it must start the 64-bit netsh of the
# system folder, with file-system redirection off, never the 32-bit one in SysWOW64.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" win7_cycle

e2e_win7_ready

echo "backup"
e2e_run_tool /b "$E2E_PREFIX_HW"
backup_start=$E2E_RUN_START
e2e_wait_starts 2 "$backup_start"
expected_backup="devcon rescan
netsh wlan export profile folder=\"C:\\corvane\\ProfileBackup\\Exporting\" interface=\"$E2E_CONNECTION\""
# The backup waits for the export: a slowed netsh's delay is part of it.
e2e_check "backup ends within 10 s and the export's delay (took ${E2E_RUN_MS} ms)" \
  e2e_between "$E2E_RUN_MS" 0 $((10000 + E2E_NETSH_DELAY_MS + E2E_SLACK_MS))
e2e_check "backup started rescan, then one export into ProfileBackup for the connection" e2e_same "$(e2e_traced_commands)" "$expected_backup"
e2e_check "the doubles were started with exactly those command lines" e2e_same "$(e2e_commands_since "$backup_start" | cut -d' ' -f2- | sort)" "$(echo "$expected_backup" | sort)"
files=$(cd "$E2E_APP/ProfileBackup" && ls -1 | grep "\.xml$" | sort)
e2e_check "the export left two profile files" e2e_same "$(echo "$files" | wc -l)" 2

echo "reinstall: adapter removed, restore started, keys and device back after 3 s"
e2e_remove_adapter
e2e_device_off
( sleep 3; e2e_install_adapter; e2e_device_on ) &
appear_pid=$!
log_mark=$(e2e_log_count)
e2e_run_tool /r /log "$E2E_PREFIX_HW"
restore_start=$E2E_RUN_START
wait "$appear_pid"
e2e_wait_starts 3 "$restore_start"
e2e_stop_viewer
commands=$(e2e_commands_since "$restore_start")
echo "$commands" | sed 's/^/    /'
adds=$(echo "$commands" | grep ' netsh wlan add profile ')
e2e_check "restore started rescan and one add per file" e2e_same "$(echo "$commands" | wc -l)" 3
expected=""
while IFS= read -r f; do
  expected+="netsh wlan add profile filename=\"C:\\corvane\\ProfileBackup\\$f\" interface=\"$E2E_CONNECTION\""$'\n'
done <<<"$files"
e2e_check "every exported file was added, each command exact" e2e_same "$(echo "$adds" | cut -d' ' -f2- | sort)" "$(printf '%s' "$expected" | sort)"
e2e_logged_add_pauses "$log_mark"
e2e_check_add_pauses ""
e2e_check "netsh found every file it was given" e2e_same "$(e2e_outcomes | grep -c 'file=exists')" 2
e2e_check "trace shows the five starts of both runs, each with its result" e2e_same "$(grep -c '^\[CreateProcess\]cmdLine=' "$E2E_TRACE_LOG")/$(grep -c '^result=1 ret=' "$E2E_TRACE_LOG")" 5/5
# Counted both ways: no start at all would also be "none from SysWOW64".
e2e_check "all three netsh starts were system32's, none SysWOW64's ($(e2e_system32_netsh_starts) from system32, $(e2e_syswow64_starts) from SysWOW64)" \
  e2e_same "$(e2e_system32_netsh_starts)/$(e2e_syswow64_starts)" 3/0
e2e_finish
