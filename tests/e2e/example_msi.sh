#!/usr/bin/env bash
# The MSI example (examples/msi), built by wixl for this build (x64 or x86), installs under
# Wine's msiexec /qn on Windows XP and on Windows 7: it saves the
# adapter's profiles, has devcon remove the adapter and install the driver (the devcon double holds
# until the test has made the adapter go away and, 3 s later, come back), and puts the profiles
# back. Each run: the profiles survive, the installer saw status 0 twice, corvane.log shows both runs.
# And a backup that cannot save (status 4) stops the installer before the adapter is touched.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

for windows in winxp win7; do
  e2e_init "$1" "$2" "example_msi_$windows"
  echo "$windows"
  e2e_example_run "$windows" msi
  e2e_check "$windows: msiexec ended with 0 (the backup's check passed)" e2e_same "$E2E_EXAMPLE_RC" 0
  e2e_check_profiles_survived "$windows"
  e2e_check_example_log "$E2E_EXAMPLE_LOG" "$windows"
  e2e_cleanup
done

e2e_init "$1" "$2" "example_msi_unsaved"
e2e_example_unsaved msi
e2e_check "unsaved: msiexec failed and rolled back (exit code $E2E_EXAMPLE_RC)" test "$E2E_EXAMPLE_RC" -ne 0
e2e_check "unsaved: nothing stays installed" e2e_same "$(find "$WINEPREFIX/drive_c" -path '*Example Wi-Fi driver/corvane.exe' | wc -l)" 0
e2e_cleanup
e2e_finish
