#!/usr/bin/env bash
# The exit status of the real corvane.exe under Wine, for every code a run here can give but 5
# (adapter_never_appears.sh waits out the restore's 91 s and checks it): asked for with /status,
# each run exits with its code; without /status, with 0. And a log that cannot be opened changes
# nothing but one viewer line.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" status_codes

# One run with and one without /status on the machine as it stands; both must change the same.
status_of() {
  local mode=$1 prefix=$2
  shift 2
  e2e_run_tool "$mode" /status "$@" "$prefix"
  echo "$E2E_RUN_RC"
}

e2e_set_windows winxp
e2e_check "no adapter: 1" e2e_same "$(status_of /b "$E2E_PREFIX_HW")" 1
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_check "no adapter, without /status: 0" e2e_same "$E2E_RUN_RC" 0
e2e_install_adapter
e2e_device_on
e2e_check "XP adapter without profiles: 2" e2e_same "$(status_of /b "$E2E_PREFIX_HW")" 2
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 2 300
e2e_check "XP backup of two profiles: 0" e2e_same "$(status_of /b "$E2E_PREFIX_HW" /log)" 0
e2e_check "  and both are in the service key" e2e_same "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep -c '^Static#')" 2
e2e_check "unknown mode: 6" e2e_same "$(status_of /x "$E2E_PREFIX_HW")" 6
e2e_check "mode in capitals: 6" e2e_same "$(status_of /B "$E2E_PREFIX_HW")" 6
e2e_run_tool /x "$E2E_PREFIX_HW"
e2e_check "unknown mode, without /status: 0" e2e_same "$E2E_RUN_RC" 0

e2e_set_windows win8
e2e_check "Windows 8 without /newer: 3" e2e_same "$(status_of /b "$E2E_PREFIX_HW")" 3

e2e_set_windows win7
mkdir -p "$E2E_APP/ProfileBackup"
e2e_check "Windows 7 backup: 0" e2e_same "$(status_of /b "$E2E_PREFIX_HW")" 0
# Without netsh the export cannot start: nothing was saved.
mv "$WINEPREFIX/drive_c/windows/system32/netsh.exe" "$E2E_WORK/netsh.exe.aside"
e2e_check "Windows 7 backup whose netsh cannot start: 4" e2e_same "$(status_of /b "$E2E_PREFIX_HW")" 4
mv "$E2E_WORK/netsh.exe.aside" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"

# A log that cannot be opened (a folder stands where it would be) changes nothing but one line.
rm -f "$E2E_APP/corvane.log"
mkdir "$E2E_APP/corvane.log"
e2e_start_viewer
before=$(wc -l <"$E2E_DOUBLES_LOG")
e2e_run_tool /b /status /log "$E2E_PREFIX_HW"
e2e_wait_starts 2 "$E2E_RUN_START"
e2e_stop_viewer
e2e_check "unwritable log: still 0" e2e_same "$E2E_RUN_RC" 0
e2e_check "  the export still ran" e2e_same "$(tail -n +"$((before + 1))" "$E2E_DOUBLES_LOG" | grep -c 'exported=2')" 1
e2e_check "  the viewer got one [Log] line" e2e_same "$(grep -c '^\[Log\]corvane.log beside the tool could not be opened' "$E2E_TRACE_LOG")" 1
e2e_check "  and the status line" e2e_file_has_line "$E2E_TRACE_LOG" '[Status]0: done'
e2e_finish
