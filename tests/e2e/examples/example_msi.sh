#!/usr/bin/env bash
# The MSI example (examples/msi), built by wixl for this build (x64 or x86), installed under Wine's
# msiexec /qn. With the real corvane.exe, on Windows XP, 7 and 10: it saves the adapter's profiles
# in Program Files (on 10 because it passes /newer), has devcon remove the adapter and install the
# driver (the devcon double holds until the test has made the adapter go away and, 3 s later, come
# back), and puts the profiles back. The table: a stand-in corvane.exe ends its backup with each
# status (0 to 7, a crash's 0xC0000005) or cannot be started at all; only 0 to 3 go on to remove the
# adapter, every other value fails the installation, which rolls back, before it is touched. The restart:
# the adapter comes back only after it, and the restore the package arranged brings every profile
# back. The rollback: a driver install that fails after the adapter's removal loses nothing.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/examples_lib.sh"
E2E_ARG_BUILD=$(cd "$1" && pwd) E2E_ARG_SRC=$(cd "$2" && pwd)

e2e_example_in_machine_only msi 0 && { e2e_finish; exit; }
e2e_example_cycles msi
# cmd's errorlevel goes into the package's driver-update.log: a crash reads negative, a program that
# cannot be started 9009.
msi_line() {
  case $1 in
    never) echo "corvane /b: 9009" ;;
    0xC0000005) echo "corvane /b: -1073741819" ;;
    *) echo "corvane /b: $1" ;;
  esac
}
e2e_example_table msi 0 nonzero msi_line
e2e_example_restart msi 0
e2e_example_restart_needed msi 0

# The rollback: the driver install fails after the adapter's removal (a stand-in devcon ends its
# "update" with 2). The package fails, the arrangement for the next logon is taken away with the
# package's files, and the three exports stay in ProfileBackup: nothing is lost. The rollback's
# restore (a rollback custom action) is scheduled; whether it runs is Wine's to say: Wine 8 removes
# the package's files before it runs the rollback script, so there it finds no corvane.exe,
# where Windows undoes InstallFiles in the rollback script after the later actions' rollback.
e2e_init "$E2E_ARG_BUILD" "$E2E_ARG_SRC" example_msi_rollback
echo "rollback: the driver install fails after the adapter's removal"
export CORVANE_EXIT_UPDATE=2
e2e_example_run win7 msi -baddriver
unset CORVANE_EXIT_UPDATE
tools=$(e2e_example_tools)
e2e_check "rollback: msiexec failed (exit code $E2E_EXAMPLE_RC)" e2e_exit_is "$E2E_EXAMPLE_RC" nonzero
e2e_check "rollback: the adapter was removed before the install failed" e2e_same "$(e2e_example_removals)" 1
e2e_check "rollback: the package's corvane.exe is gone" e2e_same \
  "$(find "$WINEPREFIX/drive_c" -path '*Example Wi-Fi driver/corvane.exe' | wc -l)" 0
e2e_check "rollback: nothing is left arranged for the next logon (it would start no program)" \
  e2e_same "$(e2e_runonce)" ""
e2e_check "rollback: the three exports stay in ProfileBackup" e2e_same \
  "$(find "$tools/ProfileBackup" -maxdepth 1 -name '*.xml' 2>/dev/null | wc -l)" 3
adds=$(e2e_outcomes | grep -c 'file=exists')
echo "  the rollback's restore added $adds of the three (Wine 8 removes corvane.exe before it runs)"
e2e_cleanup
e2e_finish
