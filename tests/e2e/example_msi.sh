#!/usr/bin/env bash
# The MSI example (examples/msi), built by wixl for this build (x64 or x86), installed under Wine's
# msiexec /qn. With the real corvane.exe, on Windows XP, 7 and 10: it saves the adapter's profiles
# in Program Files (on 10 because it passes /newer), has devcon remove the adapter and install the
# driver (the devcon double holds until the test has made the adapter go away and, 3 s later, come
# back), and puts the profiles back. The table: a stand-in corvane.exe ends its backup with each
# status (0 to 7, a crash's 0xC0000005) or cannot be started at all; only 0 to 3 go on to remove the
# adapter, every other value fails the installation, which rolls back, before it is touched. The restart:
# the adapter comes back only after it, and the restore the package arranged brings every profile
# back.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/examples_lib.sh"
E2E_ARG_BUILD=$(cd "$1" && pwd) E2E_ARG_SRC=$(cd "$2" && pwd)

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
e2e_finish
