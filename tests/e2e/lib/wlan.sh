# The stand-in WLAN service (tests/doubles/wlanapi.cpp and wlan_state.h).

# From here on the stand-in WLAN service runs: the wlanapi.dll stand-in and the netsh double's adds
# share its state (tests/doubles/wlan_state.h), the file E2E_WLAN_STATE.
e2e_wlan_service() {
  E2E_WLAN_STATE="$WINEPREFIX/drive_c/wlan-state.txt"
  export CORVANE_WLAN_STATE='C:\wlan-state.txt'
}
# The service's list for one interface: its GUID, then the profile group policy put on top (after
# --policy), then the user's profiles from the most preferred down.
e2e_service_list() {
  local guid=$1 name
  shift
  printf 'interface\t%s\t%s\r\n' "$guid" "$E2E_CONNECTION"
  if [ "${1:-}" = --policy ]; then
    printf 'G\t%s\r\n' "$2"
    shift 2
  fi
  for name in "$@"; do printf 'P\t%s\r\n' "$name"; done
}
