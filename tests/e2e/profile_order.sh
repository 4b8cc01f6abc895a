#!/usr/bin/env bash
# Order kept: a connection with five profiles below a group-policy profile is backed up, the adapter
# is reinstalled under a new interface GUID, and the restore puts the five back in the user's order,
# not in the order their files were found. The WLAN service is a stand-in: wlanapi.dll in the system
# folder (for the 32-bit image, SysWOW64's 32-bit copy) and the netsh double share its state file,
# so netsh's adds go on top as Windows puts them. A copy of the library planted beside the tool,
# which this image could load, must never be loaded.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" profile_order

# A copy of the stand-in this image could load, planted beside the tool (e2e_init put the system
# folder's copies in place).
own_dll=$E2E_BUILD/system32/wlanapi.dll
[ -f "$E2E_BUILD/syswow64/wlanapi.dll" ] && own_dll=$E2E_BUILD/syswow64/wlanapi.dll
cp "$own_dll" "$E2E_APP/wlanapi.dll"

e2e_wlan_service
wlan_log="$E2E_WORK/wlan.log"
: >"$wlan_log"
export CORVANE_WLAN_LOG="Z:${wlan_log//\//\\}"
# The user's order, which is not the order of the file names netsh gives the exports.
order=(Zeta Alpha Mike Bravo Kilo)
export CORVANE_NETSH_PROFILES="Zeta;Alpha;Mike;Bravo;Kilo"
service_list() { e2e_service_list "$1" --policy CorvanePolicy "${@:2}"; } # GUID, then the user's profiles
service_list "$E2E_GUID" "${order[@]}" >"$E2E_WLAN_STATE"

e2e_win7_ready

echo "backup"
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_wait_starts 2 "$E2E_RUN_START"
record="$E2E_APP/ProfileBackup/$E2E_CONNECTION.order"
expected_record=$(printf 'profile-order 1\r\ninterface %s\r\nG\tCorvanePolicy\r\n' "$E2E_GUID"
  printf 'P\t%s\r\n' "${order[@]}"
  printf 'end\r\n')
e2e_check "the backup recorded the service's order beside the exports" e2e_same "$(cat "$record" 2>/dev/null)" "$expected_record"
e2e_check "five profile files were exported" e2e_same "$(find "$E2E_APP/ProfileBackup" -name '*.xml' | wc -l)" 5

echo "reinstall under a new interface GUID: the service forgot the old one; policy's profile is back"
e2e_remove_adapter
e2e_device_off
E2E_GUID='{0d5c9f7e-4a21-4b8e-9d3c-6f1e2a7b8c90}'
service_list "$E2E_GUID" >"$E2E_WLAN_STATE"
( sleep 3; e2e_install_adapter; e2e_device_on ) &
appear_pid=$!
e2e_run_tool /r "$E2E_PREFIX_HW"
restore_start=$E2E_RUN_START
wait "$appear_pid"
e2e_wait_starts 6 "$restore_start"
e2e_stop_viewer
e2e_check "restore added the five files" e2e_same "$(e2e_commands_since "$restore_start" | grep -c ' netsh wlan add profile ')" 5
echo "    service now: $(tr -d '\r' <"$E2E_WLAN_STATE" | tr '\n' '|')"
e2e_check "the five are back in the user's order, below the policy's profile" \
  e2e_same "$(tr -d '\r' <"$E2E_WLAN_STATE")" "$(service_list "$E2E_GUID" "${order[@]}" | tr -d '\r')"
positions=$(awk -F'\t' '$1 == "position" { print $2 " " $3 " " $4 }' "$wlan_log")
e2e_check "each profile was put at its place, in order, each step succeeding" \
  e2e_same "$positions" "$(printf '%s 1 0\n%s 2 0\n%s 3 0\n%s 4 0\n%s 5 0' "${order[@]}")"
e2e_check "each step is traced" e2e_same "$(grep -c '^\[Order\].* put at position ' "$E2E_TRACE_LOG")" 5
loads=$(awk -F'\t' '$1 == "loaded" { print $2 }' "$wlan_log" | tr -d '\r')
echo "    loaded: $(echo "$loads" | tr '\n' ' ')"
# The backup loads it twice (its export checked against the list, then the order recorded), the
# restore once.
e2e_check "wlanapi.dll was loaded by both runs" e2e_same "$(echo "$loads" | grep -c .)" 3
e2e_check "only the system folder's copy was ever loaded, never the one beside the tool" \
  e2e_same "$(echo "$loads" | grep -civE '^c:\\windows\\(system32|syswow64)\\wlanapi\.dll$')" 0
e2e_finish
