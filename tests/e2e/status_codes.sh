#!/usr/bin/env bash
# The exit status of the real corvane.exe under Wine, for every code a run here can give but 5
# (adapter_never_appears.sh waits out the restore's 91 s and checks it): asked for with /status,
# each run exits with its code; without /status, with 0. And a log that cannot be opened changes
# nothing but one viewer line.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" status_codes

# The codes a run gives on the machine as the rows before it left it, one row a run: the Windows
# the tool is told it runs on, what is set up before the run (each set-up keeps what the rows above
# made), the mode, the other options, the code it must exit with, and what the check says. Without
# /status the same runs exit with 0.
#
#   Windows  set-up          mode  options        code  check
codes=(
  "winxp   -               /b    /status        1     no adapter: 1"
  "winxp   -               /b    -              0     no adapter, without /status: 0"
  "winxp   adapter         /b    /status        2     XP adapter without profiles: 2"
  "winxp   two_profiles    /b    /status,/log   0     XP backup of two profiles: 0"
  "winxp   -               /x    /status        6     unknown mode: 6"
  "winxp   -               /B    /status        6     mode in capitals: 6"
  "winxp   -               /x    -              0     unknown mode, without /status: 0"
  "win8    -               /b    /status        3     Windows 8 without /newer: 3"
  "win7    profile_folder  /b    /status        0     Windows 7 backup: 0"
  "win7    netsh_aside     /b    /status        4     Windows 7 backup whose netsh cannot start: 4"
)
# A set-up runs before its row's run, its after_ step (where there is one) after the row's check.
setup_adapter() { e2e_install_adapter && e2e_device_on; }
setup_two_profiles() { e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 2 300; }
after_two_profiles() {
  e2e_check "  and both are in the service key" e2e_same "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep -c '^Static#')" 2
}
setup_profile_folder() { mkdir -p "$E2E_APP/ProfileBackup"; }
# Without netsh the export cannot start: nothing was saved.
setup_netsh_aside() { mv "$WINEPREFIX/drive_c/windows/system32/netsh.exe" "$E2E_WORK/netsh.exe.aside"; }
after_netsh_aside() { mv "$E2E_WORK/netsh.exe.aside" "$WINEPREFIX/drive_c/windows/system32/netsh.exe"; }

windows_now=
for row in "${codes[@]}"; do
  read -r windows setup mode options code check <<<"$row"
  if [ "$windows" != "$windows_now" ]; then e2e_set_windows "$windows"; windows_now=$windows; fi
  [ "$setup" = - ] || "setup_$setup"
  opts=()
  [ "$options" = - ] || IFS=, read -r -a opts <<<"$options"
  e2e_run_tool "$mode" "${opts[@]}" "$E2E_PREFIX_HW"
  e2e_check "$check" e2e_same "$E2E_RUN_RC" "$code"
  if [ "$setup" != - ] && declare -F "after_$setup" >/dev/null; then "after_$setup"; fi
done

# A tool folder that cannot be written to and ships no ProfileBackup: the folder cannot be made,
# nothing is saved, and an installer that reads the status must not go on to remove the adapter.
# Root writes through a folder's permissions, so there the folder is made immutable instead; it is
# writable again before any check can end the scenario, so the prefix can still be removed.
tool_folder_writable() {
  if [ "$(id -u)" -eq 0 ]; then
    if [ "$1" = yes ]; then chattr -i "$E2E_APP"; else chattr +i "$E2E_APP"; fi
  else
    if [ "$1" = yes ]; then chmod u+w "$E2E_APP"; else chmod a-w "$E2E_APP"; fi
  fi
}
rm -rf "$E2E_APP/ProfileBackup"
tool_folder_writable no
e2e_start_viewer
before=$(wc -l <"$E2E_DOUBLES_LOG")
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_wait_starts 1 "$E2E_RUN_START"
e2e_stop_viewer
tool_folder_writable yes
e2e_check "Windows 7 backup whose profile folder cannot be made: 4" e2e_same "$E2E_RUN_RC" 4
e2e_check "  the trace says why" grep -qx \
  '\[Not saved\]the profile folder C:\\corvane\\ProfileBackup was missing and could not be made: error [0-9]*' \
  "$E2E_TRACE_LOG"
e2e_check "  and no export was started" e2e_same \
  "$(tail -n +"$((before + 1))" "$E2E_DOUBLES_LOG" | grep -c 'wlan export')" 0
e2e_check "  the folder is still missing" test ! -e "$E2E_APP/ProfileBackup"
mkdir -p "$E2E_APP/ProfileBackup"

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
