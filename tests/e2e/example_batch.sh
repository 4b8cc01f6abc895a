#!/usr/bin/env bash
# The batch example (examples/batch) runs under Wine's cmd.exe on Windows XP and on Windows 7: it saves the
# adapter's profiles, has devcon remove the adapter and install the driver (the devcon double holds
# until the test has made the adapter go away and, 3 s later, come back), and puts the profiles
# back. Each run: the profiles survive, the installer saw status 0 twice, corvane.log shows both runs.
# And a backup that cannot save (status 4) stops the installer before the adapter is touched.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

for windows in winxp win7; do
  e2e_init "$1" "$2" "example_batch_$windows"
  echo "$windows"
  e2e_example_run "$windows" batch
  e2e_check "$windows: the batch file ended with 0" e2e_same "$E2E_EXAMPLE_RC" 0
  e2e_check "$windows: it saw status 0 from the backup and the restore" e2e_same \
    "$(echo "$E2E_EXAMPLE_OUT" | grep '^corvane ')" "corvane /b: 0
corvane /r: 0"
  e2e_check_profiles_survived "$windows"
  e2e_check_example_log "$E2E_EXAMPLE_LOG" "$windows"
  e2e_cleanup
done

e2e_init "$1" "$2" "example_batch_unsaved"
e2e_example_unsaved batch
e2e_check "unsaved: the batch file stopped with 1" e2e_same "$E2E_EXAMPLE_RC" 1
e2e_check "unsaved: it saw status 4" e2e_same "$(echo "$E2E_EXAMPLE_OUT" | grep '^corvane ')" "corvane /b: 4"
e2e_cleanup
e2e_finish
