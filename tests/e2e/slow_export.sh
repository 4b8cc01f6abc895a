#!/usr/bin/env bash
# Windows 7: the installer removes the adapter as soon as the backup has ended, so the backup
# ends only once its export has finished. A netsh that takes 4 s holds the run that long, and
# its files are there when the run ends.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" slow_export

e2e_set_windows win7
e2e_install_adapter
e2e_device_on
mkdir -p "$E2E_APP/ProfileBackup"

export CORVANE_NETSH_DELAY_MS=4000
e2e_run_tool /b "$E2E_PREFIX_HW"
end=$((E2E_RUN_START + E2E_RUN_MS))
files=$(ls -1 "$E2E_APP/ProfileBackup" | grep -c "\.xml$")
e2e_wait_starts 2 "$E2E_RUN_START"
exported=$(awk -F'\t' 'NF == 3 && $3 == "exported=2" { print $1 }' "$E2E_DOUBLES_LOG")
e2e_check "backup took the export's 4 s and not much more (${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 4000 15000
e2e_check "the export's two files were there when the run ended" e2e_same "$files" 2
e2e_check "the export finished before the run ended" e2e_between "${exported:-0}" "$E2E_RUN_START" "$end"

echo "the rescan is not waited for"
export CORVANE_NETSH_DELAY_MS=0  # also when a general delay is asked for: this part is about devcon
rm -f "$E2E_APP/ProfileBackup"/*
export CORVANE_DEVCON_DELAY_MS=8000
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_check "backup beside a slow rescan ends without it (${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 0 7000
e2e_check "the export ran all the same" e2e_same "$(ls -1 "$E2E_APP/ProfileBackup" | grep -c "\.xml$")" 2
e2e_finish
