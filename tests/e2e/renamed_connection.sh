#!/usr/bin/env bash
# A renamed connection across reinstalls (Windows 7 under Wine): three profiles are backed up from
# "Wireless Network Connection" in an order the user chose; the adapter is reinstalled and comes
# back as "Wireless Network Connection 2", and the restore puts all three back on it in that order.
# The user then deletes one network and backs up under the new name: the old connection's files
# are set aside under Earlier, and after the next reinstall only the two that are left come back,
# in their order; the deleted one never returns.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" renamed_connection

OLD_CONNECTION=$E2E_CONNECTION
NEW_CONNECTION="$E2E_CONNECTION 2"
folder="$E2E_APP/ProfileBackup"
record="$folder/USB#VID_AAAA&PID_BBBB.saved"

e2e_wlan_service
wlan_log="$E2E_WORK/wlan.log"
: >"$wlan_log"
export CORVANE_WLAN_LOG="Z:${wlan_log//\//\\}"
# The user's order: neither the files' name order (Cafe, Home, Office) nor its reverse.
order=(CorvaneHome CorvaneOffice CorvaneCafe)
export CORVANE_NETSH_PROFILES="CorvaneCafe;CorvaneHome;CorvaneOffice"
e2e_service_list "$E2E_GUID" "${order[@]}" >"$E2E_WLAN_STATE"
e2e_win7_ready

files_of() { # CONNECTION PROFILE...: the file names netsh gives those profiles' exports, sorted
  local connection=$1 p
  shift
  for p in "$@"; do echo "$connection-$p.xml"; done | sort
}
record_connection() { tr -d '\r' <"$record" 2>/dev/null | grep '^connection '; }
wlan_list() { tr -d '\r' <"$E2E_WLAN_STATE"; }
positions_since() { tail -n +"$(($1 + 1))" "$wlan_log" | tr -d '\r' | awk -F'\t' '$1 == "position" { print $2 " " $3 " " $4 }'; }
expected_positions() { local i=0 p; for p in "$@"; do echo "$p $i 0"; i=$((i + 1)); done; }

# Uninstall, then install again under GUID $1, its connection named $2, while a restore waits for
# the device: the service has forgotten the old interface and lists none of the new one's profiles.
# Sets restore_start; the restore's outcome is in E2E_RUN_RC.
reinstall_and_restore() {
  e2e_remove_adapter
  e2e_device_off
  E2E_GUID=$1
  E2E_CONNECTION=$2
  e2e_service_list "$E2E_GUID" >"$E2E_WLAN_STATE"
  (
    sleep 3
    e2e_install_adapter
    e2e_device_on
  ) &
  local appear_pid=$!
  e2e_run_tool /r /status "$E2E_PREFIX_HW"
  restore_start=$E2E_RUN_START
  wait "$appear_pid"
  e2e_wait_doubles
}
adds_since() { e2e_commands_since "$1" | grep ' netsh wlan add profile ' | cut -d' ' -f2- | sort; }
expected_adds() { # INTERFACE, then the files
  local ifc=$1 f
  shift
  for f in "$@"; do
    printf 'netsh wlan add profile filename="C:\\corvane\\ProfileBackup\\%s" interface="%s"\n' "$f" "$ifc"
  done | sort
}

echo "backup of $OLD_CONNECTION: three profiles in the user's order"
mark=$(e2e_trace_mark)
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_wait_doubles
e2e_check "the backup ended 0" e2e_same "$E2E_RUN_RC" 0
old_files=$(files_of "$OLD_CONNECTION" "${order[@]}")
e2e_check "three files of the old connection at the folder's top" e2e_same "$(e2e_xml_files "$folder")" "$old_files"
e2e_check "the record names the old connection" e2e_same "$(record_connection)" "connection $OLD_CONNECTION"
e2e_check "the order was recorded under the old connection's name" e2e_same \
  "$(e2e_trace_since "$mark" | grep -F '[Order]')" \
  "[Order]recorded for $OLD_CONNECTION: 3 profiles in order, 0 of group policy kept where policy puts them"

echo "reinstall: the adapter comes back as $NEW_CONNECTION; restore"
mark=$(e2e_trace_mark)
wlan_mark=$(wc -l <"$wlan_log")
reinstall_and_restore '{0d5c9f7e-4a21-4b8e-9d3c-6f1e2a7b8c90}' "$NEW_CONNECTION"
e2e_check "the restore ended 0" e2e_same "$E2E_RUN_RC" 0
e2e_check "the three old files were added to the renamed connection" e2e_same "$(adds_since "$restore_start")" \
  "$(mapfile -t f <<<"$old_files" && expected_adds "$NEW_CONNECTION" "${f[@]}")"
echo "    service now: $(wlan_list | tr '\n' '|')"
e2e_check "all three are back on the interface in the user's order" e2e_same "$(wlan_list)" \
  "$(e2e_service_list "$E2E_GUID" "${order[@]}" | tr -d '\r')"
e2e_check "each was put at its place from the order the old connection's backup recorded" e2e_same \
  "$(positions_since "$wlan_mark")" "$(expected_positions "${order[@]}")"
e2e_check "the [Order] line names the connection the backup was made of" e2e_same \
  "$(e2e_trace_since "$mark" | grep -F '[Order]' | tail -n 1)" \
  "[Order]$OLD_CONNECTION: 3 profiles put back in their recorded order"

echo "the user deletes CorvaneOffice; backup under $NEW_CONNECTION"
left=(CorvaneHome CorvaneCafe)
export CORVANE_NETSH_PROFILES="CorvaneCafe;CorvaneHome"
e2e_service_list "$E2E_GUID" "${left[@]}" >"$E2E_WLAN_STATE"
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_wait_doubles
e2e_check "the second backup ended 0" e2e_same "$E2E_RUN_RC" 0
new_files=$(files_of "$NEW_CONNECTION" "${left[@]}")
e2e_check "only the new connection's two files are at the folder's top" e2e_same "$(e2e_xml_files "$folder")" "$new_files"
e2e_check "the old connection's three files, the deleted one among them, are set aside in Earlier\\1" \
  e2e_same "$(e2e_xml_files "$folder/Earlier/1" 2>/dev/null)" "$old_files"
e2e_check "nothing else was set aside" e2e_same "$(ls "$folder/Earlier" 2>/dev/null)" 1
e2e_check "the record names the new connection" e2e_same "$(record_connection)" "connection $NEW_CONNECTION"

echo "reinstall again (the same new name); restore"
mark=$(e2e_trace_mark)
wlan_mark=$(wc -l <"$wlan_log")
reinstall_and_restore '{3e8a1c55-7b0d-4f62-a9e4-5c2d8f1b0a73}' "$NEW_CONNECTION"
e2e_check "the restore ended 0" e2e_same "$E2E_RUN_RC" 0
e2e_check "only the two remaining files were added" e2e_same "$(adds_since "$restore_start")" \
  "$(mapfile -t f <<<"$new_files" && expected_adds "$NEW_CONNECTION" "${f[@]}")"
echo "    service now: $(wlan_list | tr '\n' '|')"
e2e_check "the two are back in their order; the deleted network is not" e2e_same "$(wlan_list)" \
  "$(e2e_service_list "$E2E_GUID" "${left[@]}" | tr -d '\r')"
e2e_check "the [Order] line names the renamed connection" e2e_same \
  "$(e2e_trace_since "$mark" | grep -F '[Order]' | tail -n 1)" \
  "[Order]$NEW_CONNECTION: 2 profiles put back in their recorded order"
e2e_check "no restore named a file it would not add" e2e_same "$(grep -c -F '[Not added]' "$E2E_TRACE_LOG")" 0
e2e_stop_viewer
e2e_finish
