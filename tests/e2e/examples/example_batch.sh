#!/usr/bin/env bash
# The batch example (examples/batch) under Wine's cmd.exe. With the real corvane.exe, on Windows XP,
# 7 and 10: it saves the adapter's profiles (on 10 because it passes /newer), has devcon remove the
# adapter and install the driver (the devcon double holds until the test has made the adapter go
# away and, 3 s later, come back), and puts the profiles back. The table: a stand-in corvane.exe
# ends its backup with each status (0 to 7, a crash's 0xC0000005) or cannot be started at all; only
# 0 to 3 go on to remove the adapter. The restart: the adapter comes back only after it, and the
# restore the batch file arranged brings every profile back.
set -uo pipefail
source "$(dirname "$0")/../lib.sh"
source "$(dirname "$0")/examples_lib.sh"
E2E_ARG_BUILD=$(cd "$1" && pwd) E2E_ARG_SRC=$(cd "$2" && pwd)

e2e_example_in_machine_only batch 3010 && { e2e_finish; exit; }
e2e_example_cycles batch
# The batch file prints "corvane /b: N" with cmd's errorlevel: a crash reads negative, a program
# that cannot be started 9009.
batch_line() {
  case $1 in
    never) echo "corvane /b: 9009" ;;
    0xC0000005) echo "corvane /b: -1073741819" ;;
    *) echo "corvane /b: $1" ;;
  esac
}
e2e_example_table batch 0 1 batch_line
e2e_example_restart batch 3010
e2e_example_restart_needed batch 3010
e2e_finish
