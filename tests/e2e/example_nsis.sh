#!/usr/bin/env bash
# The NSIS example (examples/nsis), built by makensis for this build (amd64-unicode for the 64-bit
# build, x86-unicode for the 32-bit one), runs silently (/S) under Wine on Windows XP and on Windows 7: it saves the
# adapter's profiles, has devcon remove the adapter and install the driver (the devcon double holds
# until the test has made the adapter go away and, 3 s later, come back), and puts the profiles
# back. Each run: the profiles survive, the installer saw status 0 twice, corvane.log shows both runs.
# And a backup that cannot save (status 4) stops the installer before the adapter is touched.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

for windows in winxp win7; do
  e2e_init "$1" "$2" "example_nsis_$windows"
  echo "$windows"
  e2e_example_run "$windows" nsis
  e2e_check "$windows: the installer ended with 0" e2e_same "$E2E_EXAMPLE_RC" 0
  report="$WINEPREFIX/drive_c/drv/driver-update.log"
  e2e_check "$windows: the installer saw status 0 from the backup and the restore" e2e_same \
    "$(tr -d '\r' <"$report" 2>/dev/null)" "corvane /b: 0
corvane /r: 0"
  e2e_check_profiles_survived "$windows"
  e2e_check_example_log "$E2E_EXAMPLE_LOG" "$windows"
  e2e_cleanup
done

e2e_init "$1" "$2" "example_nsis_unsaved"
e2e_example_unsaved nsis
e2e_check "unsaved: the installer stopped (Abort: exit code 2)" e2e_same "$E2E_EXAMPLE_RC" 2
e2e_check "unsaved: it saw status 4" e2e_same "$(tr -d '\r' <"$WINEPREFIX/drive_c/drv/driver-update.log" 2>/dev/null)" "corvane /b: 4"
e2e_cleanup
e2e_finish
