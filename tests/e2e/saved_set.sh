#!/usr/bin/env bash
# The saved set across runs (Windows 7 under Wine): the WLAN service lists three profiles and netsh
# exports two, so the backup names the third and ends 4, keeping the two; a later backup whose
# export holds nothing ends 2 and leaves those two where a restore finds them; a profile file
# dropped into ProfileBackup in between is named by the restore and never added, while the two the
# backup saved come back.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" saved_set

e2e_wlan_service
export CORVANE_NETSH_PROFILES="CorvaneHome;CorvaneOffice"
e2e_service_list "$E2E_GUID" CorvaneHome CorvaneOffice CorvaneCafe >"$E2E_WLAN_STATE"
e2e_win7_ready

echo "backup: the service lists three profiles, netsh exports two"
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_check "the backup ended 4 (partly saved)" e2e_same "$E2E_RUN_RC" 4
e2e_check "the profile netsh left out is named" e2e_file_has_line "$E2E_TRACE_LOG" \
  "[Not saved]CorvaneCafe is in the WLAN service's list, and netsh exported no file of it"
saved=$(e2e_xml_files)
e2e_check "the two exported files are kept" e2e_same "$(echo "$saved" | wc -l)" 2
record="$E2E_APP/ProfileBackup/USB#VID_AAAA&PID_BBBB.saved"
e2e_check "the record names both files with their SHA-256" e2e_same \
  "$(grep -c "$(printf '^F\t[0-9a-f]\\{64\\}\t')" "$record" 2>/dev/null)" 2

echo "backup again after a restart left the adapter empty: the export holds nothing"
e2e_service_list "$E2E_GUID" >"$E2E_WLAN_STATE"
CORVANE_NETSH_PROFILES="-" e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_check "the empty backup ended 2" e2e_same "$E2E_RUN_RC" 2
e2e_check "it said so" e2e_file_has_line "$E2E_TRACE_LOG" \
  "[No profiles]netsh exported no profile of $E2E_CONNECTION; the files an earlier backup saved stay in place"
e2e_check "the saved files are still at the folder's top" e2e_same "$(e2e_xml_files)" "$saved"

echo "a stranger drops a profile into the folder"
planted="$E2E_CONNECTION-Home 5G.xml"
printf '<?xml version="1.0"?>\r\n<WLANProfile><name>CorvaneStranger</name></WLANProfile>\r\n' \
  >"$E2E_APP/ProfileBackup/$planted"

echo "reinstall, restore"
e2e_remove_adapter
e2e_device_off
(
  sleep 3
  e2e_install_adapter
  e2e_device_on
) &
appear_pid=$!
e2e_run_tool /r /status "$E2E_PREFIX_HW"
restore_start=$E2E_RUN_START
wait "$appear_pid"
e2e_stop_viewer
adds=$(e2e_commands_since "$restore_start" | grep ' netsh wlan add profile ' | cut -d' ' -f2-)
expected=$(while IFS= read -r f; do
  printf 'netsh wlan add profile filename="C:\\corvane\\ProfileBackup\\%s" interface="%s"\n' "$f" "$E2E_CONNECTION"
done <<<"$saved")
e2e_check "the two saved files were added, and nothing else" e2e_same "$(echo "$adds" | sort)" "$(echo "$expected" | sort)"
e2e_check "the planted file is named and not added" e2e_file_has_line "$E2E_TRACE_LOG" \
  "[Not added]$planted: no backup of this adapter saved it"
e2e_check "the planted file is left where it was" test -f "$E2E_APP/ProfileBackup/$planted"
e2e_finish
