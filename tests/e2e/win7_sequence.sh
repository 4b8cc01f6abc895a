#!/usr/bin/env bash
# Windows 7, runs in a sequence: the profile folder still holds the export of a network the user
# deleted after an earlier backup. A new backup sets that file aside (kept, never added again);
# the restore adds exactly the two profiles this backup saved. netsh's add fails for one of them
# (exit code 1): the restore names the file in an [Exit code] line and ends with status 4.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" win7_sequence

e2e_set_windows win7
e2e_install_adapter
e2e_device_on
mkdir -p "$E2E_APP/ProfileBackup"
stale="$E2E_CONNECTION-CorvaneGone.xml"
echo '<WLANProfile><name>CorvaneGone</name></WLANProfile>' >"$E2E_APP/ProfileBackup/$stale"
e2e_start_viewer

echo "backup over an earlier export"
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_check "the backup ended with 0 ($E2E_RUN_RC)" e2e_same "$E2E_RUN_RC" 0
e2e_check "the folder's top holds exactly this backup's two files" e2e_same \
  "$(cd "$E2E_APP/ProfileBackup" && find . -maxdepth 1 -type f -name '*.xml' | sed 's|^\./||' | sort)" \
  "$(printf '%s\n' "$E2E_CONNECTION-CorvaneHome.xml" "$E2E_CONNECTION-CorvaneOffice.xml")"
e2e_check "the earlier file is kept aside, not deleted" test -f "$E2E_APP/ProfileBackup/Earlier/1/$stale"
e2e_check "no export is left half done" test ! -e "$E2E_APP/ProfileBackup/Exporting"

echo "reinstall and restore, the add of CorvaneOffice failing"
e2e_remove_adapter
e2e_device_off
( sleep 2; e2e_install_adapter; e2e_device_on ) &
appear_pid=$!
export CORVANE_NETSH_FAIL_ADD=CorvaneOffice
e2e_run_tool /r /status "$E2E_PREFIX_HW"
restore_start=$E2E_RUN_START
unset CORVANE_NETSH_FAIL_ADD
wait "$appear_pid"
e2e_wait_starts 3 "$restore_start"
e2e_stop_viewer
adds=$(e2e_commands_since "$restore_start" | cut -d' ' -f2- | grep '^netsh wlan add profile' | sort)
e2e_check "the restore added exactly this backup's two files" e2e_same "$adds" \
  "$(printf 'netsh wlan add profile filename="C:\\corvane\\ProfileBackup\\%s" interface="%s"\n' \
      "$E2E_CONNECTION-CorvaneHome.xml" "$E2E_CONNECTION" "$E2E_CONNECTION-CorvaneOffice.xml" "$E2E_CONNECTION")"
e2e_check "the restore ended with 4 ($E2E_RUN_RC)" e2e_same "$E2E_RUN_RC" 4
e2e_check "the trace names the file whose add failed" e2e_file_has_line "$E2E_TRACE_LOG" \
  "[Exit code]netsh wlan add profile of $E2E_CONNECTION-CorvaneOffice.xml ended with exit code 1: the profile may not be back"
e2e_finish
