#!/usr/bin/env bash
# The live adapter among left-behind instances: the class key lists an instance of the adapter
# that is no longer present (same hardware ID, its own instance ID and connection, no device)
# before the live one. On Windows 7 a backup and a restore act on the live one, ending 0 long
# before the restore's 91 s wait; on XP the backup moves the live adapter's profiles. Then an XP
# restore whose devcon disable fails still puts the profiles back, keeps its pauses and ends 4.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" live_adapter

ABSENT_GUID='{6b29fc40-ca47-1067-b31d-00dd010662db}'
ABSENT_CONNECTION="$E2E_CONNECTION 2"
# Subkey 0007 sorts before the live adapter's 0011, so a lookup that takes the first match takes it.
e2e_install_absent() { e2e_install_instance 0007 "$ABSENT_GUID" "$ABSENT_CONNECTION"; }
adapters_line="[Adapters]2 adapters match $E2E_PREFIX_HW: 0007 $ABSENT_GUID, 0011 $E2E_GUID; taken: $E2E_GUID, whose device opens"
check_adapters_line() {
  e2e_check "$1: one [Adapters] line naming both instances, the live one taken" \
    e2e_same "$(e2e_trace_since "$2" | grep -F '[Adapters]')" "$adapters_line"
}

echo "Windows 7: backup with an absent instance listed first"
e2e_wlan_service
e2e_service_list "$E2E_GUID" CorvaneHome CorvaneOffice >"$E2E_WLAN_STATE"
e2e_win7_ready
e2e_install_absent
mark=$(e2e_trace_mark)
e2e_run_tool /b /status "$E2E_PREFIX_HW"
backup_start=$E2E_RUN_START
e2e_wait_starts 2 "$backup_start"
e2e_check "win7 backup ended 0" e2e_same "$E2E_RUN_RC" 0
e2e_check "win7 backup exported the live connection's profiles, nothing of the absent one's" e2e_same \
  "$(e2e_commands_since "$backup_start" | cut -d' ' -f2- | grep ' export ')" \
  "netsh wlan export profile folder=\"C:\\corvane\\ProfileBackup\\Exporting\" interface=\"$E2E_CONNECTION\""
files=$(cd "$E2E_APP/ProfileBackup" && find . -maxdepth 1 -type f -name '*.xml' | sed 's|^\./||' | sort)
e2e_check "win7 backup kept the live connection's two files" e2e_same "$files" \
  "$E2E_CONNECTION-CorvaneHome.xml
$E2E_CONNECTION-CorvaneOffice.xml"
check_adapters_line "win7 backup" "$mark"

echo "Windows 7: restore with the absent instance still listed first"
mark=$(e2e_trace_mark)
e2e_run_tool /r /status "$E2E_PREFIX_HW"
restore_start=$E2E_RUN_START
e2e_wait_starts 3 "$restore_start"
e2e_check "win7 restore ended 0" e2e_same "$E2E_RUN_RC" 0
# Two adds 3 s apart and 3 s after the last: about 6 s. Probing the absent instance would take the
# whole 91 s wait.
restore_max=$((30000 + 2 * E2E_NETSH_DELAY_MS + E2E_SLACK_MS))
e2e_check "win7 restore ended well within the 91 s wait (took ${E2E_RUN_MS} ms, at most $restore_max)" \
  e2e_between "$E2E_RUN_MS" 0 "$restore_max"
expected_adds=$(while IFS= read -r f; do
  printf 'netsh wlan add profile filename="C:\\corvane\\ProfileBackup\\%s" interface="%s"\n' "$f" "$E2E_CONNECTION"
done <<<"$files")
e2e_check "win7 restore added both files to the live connection" e2e_same \
  "$(e2e_commands_since "$restore_start" | cut -d' ' -f2- | grep ' add profile ' | sort)" "$expected_adds"
check_adapters_line "win7 restore" "$mark"

echo "Windows XP: backup with the absent instance's empty key listed first"
e2e_set_windows winxp
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 3 700
profiles="Static#0000 type=3 size=890 pattern=0+zeros
Static#0001 type=3 size=890 pattern=1+zeros
Static#0002 type=3 size=890 pattern=2+zeros"
mark=$(e2e_trace_mark)
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_wait_doubles
e2e_check "xp backup ended 0" e2e_same "$E2E_RUN_RC" 0
e2e_check "xp backup did not say there was nothing to save" e2e_same "$(e2e_trace_since "$mark" | grep -F '[No profiles]')" ""
e2e_check "xp backup moved the live adapter's three profiles into the service key" e2e_same \
  "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep '^Static#')" "$profiles"
e2e_check "the live interface key holds none after the backup" e2e_same \
  "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep -c '^Static#')" 0
check_adapters_line "xp backup" "$mark"

echo "Windows XP: restore whose devcon disable fails"
mark=$(e2e_trace_mark)
log_mark=$(e2e_log_count)
CORVANE_DEVCON_FAIL=disable e2e_run_tool /r /status /log "$E2E_PREFIX_HW"
restore_start=$E2E_RUN_START
e2e_wait_starts 3 "$restore_start"
e2e_stop_viewer
e2e_check "xp restore ended 4 (partly done)" e2e_same "$E2E_RUN_RC" 4
e2e_check "xp restore said the disable did not take the adapter down" e2e_file_has_line "$E2E_TRACE_LOG" \
  "[Device]devcon disable did not take the adapter down; the profiles are put back while it runs"
e2e_check "xp restore still started disable, then enable" e2e_same \
  "$(e2e_commands_since "$restore_start" | cut -d' ' -f2- | grep -v rescan)" \
  "devcon disable *PID_BBBB*
devcon enable *PID_BBBB*"
e2e_check "xp restore put the profiles back into the live interface key, bytes intact" e2e_same \
  "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep '^Static#')" "$profiles"
e2e_check "the absent instance's key got none" e2e_same \
  "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$ABSENT_GUID" | grep -c '^Static#')" 0
check_adapters_line "xp restore" "$mark"
restore_log=$(e2e_log_lines_since "$log_mark")
l_disable=$(echo "$restore_log" | e2e_log_result_ms '[CreateProcess]cmdLine=devcon disable' | head -n 1)
l_enable=$(echo "$restore_log" | e2e_log_ms '[CreateProcess]cmdLine=devcon enable' | head -n 1)
pauses=$(e2e_ms_from_to "${l_disable:-0}" "${l_enable:-0}")
e2e_check_timed "enable came 13 s after the failed disable, by the tool's log (10 s and 3 s pauses: ${pauses} ms)" \
  e2e_between "$pauses" 12500 15000
e2e_finish
