#!/usr/bin/env bash
# A driver installer unpacks the tool under the user's own profile, whose name the ANSI code page
# may not spell. Here the tool lies in "C:\Łódź Treiber" on a Windows whose ANSI code page is
# Windows-1252, which has no Ł and no ź: a Windows 7 backup must export into that folder's
# ProfileBackup and a restore add every file back from it, and a Windows XP restore must start
# devcon from beside the tool, all by the folder's true name.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_unicode_locale
e2e_init "$1" "$2" any_folder

e2e_move_tool 'Łódź Treiber'
export CORVANE_DOUBLE_MARK=1
e2e_check "the premise: the ANSI code page cannot spell Ł ($(e2e_probe acp))" e2e_cannot_spell_lstroke
folder_win='C:\Łódź Treiber\ProfileBackup'

echo "Windows 7: backup into, and restore from, ProfileBackup beside the tool"
e2e_win7_ready
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_wait_starts 2 "$E2E_RUN_START"
e2e_check "the export was told the folder by its name" e2e_same \
  "$(e2e_commands_since "$E2E_RUN_START" | cut -d' ' -f2- | grep '^netsh')" \
  "netsh wlan export profile folder=\"$folder_win\\Exporting\" interface=\"$E2E_CONNECTION\""
e2e_check "the export wrote its two files there" e2e_same "$(ls -1 "$E2E_APP/ProfileBackup" | grep -c "\.xml$")" 2
e2e_check "devcon ran from beside the tool" test -f "$E2E_APP/devcon.exe.ran"
e2e_check "the trace shows the folder's letters the code page cannot spell as '?'" e2e_file_has_line "$E2E_TRACE_LOG" \
  "$(printf '[CreateProcess]cmdLine=netsh wlan export profile folder="C:\\?\xf3d? Treiber\\ProfileBackup\\Exporting" interface="%s"' "$E2E_CONNECTION")"

restore_start=$(e2e_now_ms)
e2e_run_tool /r "$E2E_PREFIX_HW"
e2e_wait_starts 3 "$restore_start"
e2e_check "the restore added both files, each by a name that opens it" e2e_same \
  "$(awk -F'\t' -v s="$restore_start" 'NF == 3 && $1 >= s && index($2, "netsh wlan add profile filename=\"C:\\Łódź Treiber\\ProfileBackup\\") == 1 { print $3 }' "$E2E_DOUBLES_LOG")" \
  "file=exists
file=exists"

echo "Windows XP: the restore disables and enables the adapter with devcon from beside the tool"
rm -f "$E2E_APP/devcon.exe.ran"
e2e_set_windows winxp
e2e_probe set-profiles "$E2E_SERVICE_KEY" 0 2 500
xp_start=$(e2e_now_ms)
e2e_run_tool /r "$E2E_PREFIX_HW"
e2e_wait_starts 3 "$xp_start"
e2e_stop_viewer
e2e_check "rescan, disable and enable started, in this order" e2e_same \
  "$(e2e_commands_since "$xp_start" | cut -d' ' -f2-)" "devcon rescan
devcon disable *PID_BBBB*
devcon enable *PID_BBBB*"
e2e_check "every devcon start succeeded" e2e_same "$(tail -6 "$E2E_TRACE_LOG" | grep -c '^result=1 ret=0$')" 3
e2e_check "devcon ran from beside the tool" test -f "$E2E_APP/devcon.exe.ran"
e2e_check "the profiles are back in the interface key" e2e_same \
  "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep -c '^Static#')" 2
e2e_finish
