#!/usr/bin/env bash
# Installers and zip tools often leave empty folders out. A Windows 7 backup with no
# ProfileBackup beside the tool makes the folder, says so, and netsh exports into it.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" missing_folder

e2e_set_windows win7
e2e_install_adapter
e2e_device_on
rm -rf "$E2E_APP/ProfileBackup"
e2e_start_viewer
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_wait_starts 2 "$E2E_RUN_START"
e2e_stop_viewer
e2e_check "the folder was made" test -d "$E2E_APP/ProfileBackup"
e2e_check "netsh exported both profiles into it" e2e_same "$(ls -1 "$E2E_APP/ProfileBackup" | grep -c "\.xml$")" 2
e2e_check "the trace says the folder was made" e2e_file_has_line "$E2E_TRACE_LOG" \
  '[Created]the profile folder C:\corvane\ProfileBackup, which was missing'
e2e_check "and shows no exit code of a failed export" e2e_same "$(grep -c '^\[Exit code\]' "$E2E_TRACE_LOG")" 0
e2e_finish
