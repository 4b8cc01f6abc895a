#!/usr/bin/env bash
# An installer started from a download folder, where anyone can drop a devcon.exe or netsh.exe:
# the copies planted in the current folder never run. devcon comes from beside the tool, netsh
# from the system folder, and the command lines and trace lines are the same as ever.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" planted_programs

system32="$WINEPREFIX/drive_c/windows/system32"
# Every double leaves "<its path>.ran" beside itself: which file ran shows.
export CORVANE_DOUBLE_MARK=1
downloads="$WINEPREFIX/drive_c/users/Public/Downloads"
mkdir -p "$downloads"
cp "$E2E_BUILD/devcon.exe" "$E2E_BUILD/system32/netsh.exe" "$downloads/"

e2e_win7_ready

echo "Windows 7 backup started from the download folder"
cd "$downloads" || exit 1
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_wait_starts 2 "$E2E_RUN_START"
expected="devcon rescan
netsh wlan export profile folder=\"C:\\corvane\\ProfileBackup\\Exporting\" interface=\"$E2E_CONNECTION\""
e2e_check "the trace shows both command lines unchanged" e2e_same "$(e2e_traced_commands)" "$expected"
e2e_check "both started" e2e_same "$(grep -c '^result=1 ret=' "$E2E_TRACE_LOG")" 2
e2e_check "devcon beside the tool ran" test -f "$E2E_APP/devcon.exe.ran"
e2e_check "netsh in the system folder ran" test -f "$system32/netsh.exe.ran"
e2e_check "the planted devcon never ran" test ! -e "$downloads/devcon.exe.ran"
e2e_check "the planted netsh never ran" test ! -e "$downloads/netsh.exe.ran"

echo "devcon taken from beside the tool: the planted one still does not run"
rm -f "$E2E_APP/devcon.exe" "$E2E_APP/devcon.exe.ran"
: >"$E2E_TRACE_LOG"
e2e_set_windows winxp
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_wait_doubles
e2e_check "the rescan is a failed start, traced as such" e2e_same "$(grep -E '^(\[CreateProcess\]|result=)' "$E2E_TRACE_LOG")" "[CreateProcess]cmdLine=devcon rescan
result=0 ret=2"
e2e_check "the planted devcon never ran" test ! -e "$downloads/devcon.exe.ran"
cd "$E2E_WORK" || exit 1
e2e_stop_viewer
e2e_finish
