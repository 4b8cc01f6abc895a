#!/usr/bin/env bash
# The NSIS example (examples/nsis), built by makensis for this build (amd64-unicode for the 64-bit
# build, x86-unicode for the 32-bit one), run silently (/S, with /D= naming a folder of its own for
# the driver) under Wine. With the real corvane.exe, on Windows XP, 7 and 10: it saves the
# adapter's profiles in Program Files (on 10 because it passes /newer), has devcon remove the
# adapter and install the driver (the devcon double holds until the test has made the adapter go
# away and, 3 s later, come back), and puts the profiles back. The table: a stand-in corvane.exe
# ends its backup with each status (0 to 7, a crash's 0xC0000005) or cannot be started at all;
# only 0 to 3 go on to remove the adapter (Abort: exit code 2). The restart: the adapter comes back
# only after it, and the restore the installer arranged brings every profile back.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/examples_lib.sh"
E2E_ARG_BUILD=$(cd "$1" && pwd) E2E_ARG_SRC=$(cd "$2" && pwd)

e2e_example_in_machine_only nsis 3010 && { e2e_finish; exit; }
e2e_example_cycles nsis
# ExecWait gives the exit code unsigned (a crash reads 3221225477); a program it could not
# start leaves the example's "not started".
nsis_line() {
  case $1 in
    never) echo "corvane /b: not started" ;;
    0xC0000005) echo "corvane /b: 3221225477" ;;
    *) echo "corvane /b: $1" ;;
  esac
}
e2e_example_table nsis 0 2 nsis_line
e2e_example_restart nsis 3010
e2e_example_restart_needed nsis 3010
e2e_finish
