# The machine of an installer example's run: the adapter and its profiles, the driver work the
# devcon double holds for, and what the run left behind (the profiles, the logs, the tools' starts,
# the restore arranged for the next logon). Sourced by examples_lib.sh.

# The hardware ID the examples are written for: the simulated adapter takes it, so that the examples
# run exactly as shipped.
E2E_EXAMPLE_HW='USB\VID_AAAA&PID_BBBB'
E2E_RUNONCE_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce'
E2E_RUNONCE_NAME='Example Wi-Fi profiles'
# The user's networks on Vista and later, most preferred first: not the order netsh names the files.
E2E_EXAMPLE_ORDER=(Zeta Alpha Mike)

# The adapter of an example run, installed and with its profiles: three WZC profiles on Windows XP;
# on Vista and later three profiles in the stand-in WLAN service, in the user's order, which the
# netsh double exports as three files.
e2e_example_machine() {
  E2E_PREFIX_HW=$E2E_EXAMPLE_HW
  E2E_MATCHING_ID="$E2E_EXAMPLE_HW&REV_0200"
  e2e_set_windows "$1"
  e2e_install_adapter
  if [ "$1" = winxp ]; then
    e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 3 700
  else
    e2e_wlan_service
    export CORVANE_NETSH_PROFILES
    CORVANE_NETSH_PROFILES=$(IFS=';'; echo "${E2E_EXAMPLE_ORDER[*]}")
    e2e_service_list "$E2E_GUID" "${E2E_EXAMPLE_ORDER[@]}" >"$E2E_WLAN_STATE"
  fi
  e2e_device_on
}

# The driver work an example hands to devcon: the devcon double holds "remove" and "update" until
# the file "<verb>.go" appears; this watcher makes the adapter go away on "remove" (and the WLAN
# service forget its profiles), and on "update" lets the installer go on at once while the adapter
# comes back 3 s later (its device 2 s after). With E2E_ADAPTER_LATE=1 it does not come back while
# the installer runs: the test brings it back later.
e2e_start_driver_work() {
  E2E_HOLD_DIR="$E2E_WORK/hold"
  mkdir -p "$E2E_HOLD_DIR"
  export CORVANE_DOUBLE_HOLD_DIR="Z:${E2E_HOLD_DIR//\//\\}"
  (
    e2e_wait_for_devcon remove || exit 1
    e2e_remove_adapter
    e2e_device_off
    [ -z "${E2E_WLAN_STATE:-}" ] || e2e_service_list "$E2E_GUID" >"$E2E_WLAN_STATE"
    : >"$E2E_HOLD_DIR/remove.go"
    e2e_wait_for_devcon update || exit 1
    : >"$E2E_HOLD_DIR/update.go"
    [ "${E2E_ADAPTER_LATE:-0}" = 1 ] && exit 0
    sleep 3
    e2e_install_adapter
    sleep 2
    e2e_device_on
  ) >/dev/null 2>&1 &
  E2E_DRIVER_PID=$!
}

# Waits (up to 5 minutes) for a devcon start with the given verb in the doubles' log.
e2e_wait_for_devcon() {
  local i
  for i in $(seq 3000); do
    grep -qE "devcon(\.exe)?\"? $1 " "$E2E_DOUBLES_LOG" && return 0
    sleep 0.1
  done
  return 1
}

e2e_stop_driver_work() {
  if [ -n "${E2E_DRIVER_PID:-}" ]; then
    kill "$E2E_DRIVER_PID" 2>/dev/null || true
    wait "$E2E_DRIVER_PID" 2>/dev/null || true
    E2E_DRIVER_PID=
  fi
}

# The profiles came back. On Windows XP the three values stand in the new interface key, bytes
# intact and in their order, and none in the service key; on Vista and later all three exported
# files were added back and the WLAN service lists the profiles in the user's order.
e2e_check_profiles_survived() {
  if [ "$1" = winxp ]; then
    e2e_check "$1: the three profiles are back in the reinstalled adapter's key, bytes intact, in order" e2e_same \
      "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep '^Static#')" \
"Static#0000 type=3 size=890 pattern=0+zeros
Static#0001 type=3 size=890 pattern=1+zeros
Static#0002 type=3 size=890 pattern=2+zeros"
    e2e_check "$1: the service key keeps none" e2e_same "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep -c '^Static#')" 0
  else
    e2e_check "$1: the export wrote three profile files" e2e_same "$(e2e_outcomes | grep -c 'exported=3')" 1
    e2e_check "$1: all three were added back, each file found" e2e_same "$(e2e_outcomes | grep -c 'file=exists')" 3
    e2e_check "$1: the WLAN service lists them in the user's order" e2e_same \
      "$(tr -d '\r' <"$E2E_WLAN_STATE")" "$(e2e_service_list "$E2E_GUID" "${E2E_EXAMPLE_ORDER[@]}" | tr -d '\r')"
  fi
}

# corvane.log of an example's run: both runs' lines, each with the local date and time to the
# millisecond, and each run's status.
e2e_check_example_log() {
  local log=$1 what=$2 stamp='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} '
  e2e_check "$what: corvane.log exists" test -s "$log"
  [ -s "$log" ] || return 0
  e2e_check "$what: every line of corvane.log starts with the date and time" e2e_same \
    "$(grep -cvE "$stamp" "$log")" 0
  e2e_check "$what: the log shows both runs' rescans" e2e_same \
    "$(grep -cE "${stamp}\[CreateProcess\]cmdLine=devcon rescan"$'\r'"?$" "$log")" 2
  e2e_check "$what: the log shows both runs done ([Status]0 twice)" e2e_same \
    "$(grep -cE "${stamp}\[Status\]0: done"$'\r'"?$" "$log")" 2
}

# Where the examples keep corvane.exe, its log and the profiles: "Example Wi-Fi driver" in Program
# Files (the 32-bit examples' on 64-bit Windows: Program Files (x86)). Empty when there is none.
e2e_example_tools() {
  find "$WINEPREFIX/drive_c" -maxdepth 2 -type d -name 'Example Wi-Fi driver' -path '*/Program Files*' | head -n 1
}

# The commands the examples' tools were started with, in order: "<program> <words>" per start,
# the program's folder left out.
e2e_example_starts() {
  awk -F'\t' 'NF == 2 { print $2 }' "$E2E_DOUBLES_LOG" | sed -E 's/^"[^"]*\\([^\\"]+)"/\1/; s/^[^ ]*\\([^\\ ]+) /\1 /'
}

# How many times devcon was told to remove the adapter.
e2e_example_removals() { e2e_example_starts | grep -cE '^devcon(\.exe)? remove '; }
e2e_adapter_installed() { e2e_probe dump "$E2E_CLASS_KEY\\0011" | grep -c '^NetCfgInstanceId'; }

# The restore arranged for the next logon, as the registry holds it (empty when there is none).
# The value is looked for in both views of the registry: a 32-bit installer's reg.exe on 64-bit
# Windows writes the 32-bit view's RunOnce (Wow6432Node), which Windows runs at logon too.
e2e_runonce() {
  local view value
  for view in "" /reg:32; do
    # shellcheck disable=SC2086 # the empty view is no word at all
    value=$(e2e_wine reg query "$E2E_RUNONCE_KEY" /v "$E2E_RUNONCE_NAME" $view 2>/dev/null | tr -d '\r' |
      sed -n "s/^ *$E2E_RUNONCE_NAME *REG_SZ *//p")
    if [ -n "$value" ]; then
      echo "$value"
      return
    fi
  done
}

