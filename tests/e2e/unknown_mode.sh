#!/usr/bin/env bash
# Command lines that ask for neither a backup nor a restore end at once, after the rescan that
# every run starts, and touch no profile.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" unknown_mode

e2e_set_windows winxp
e2e_install_adapter
e2e_device_on
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 2 400
for args in "/x $E2E_PREFIX_HW" "/B $E2E_PREFIX_HW" "/b" "" "/b USB\\VID_FFFF&PID_0000"; do
  : >"$E2E_DOUBLES_LOG"
  e2e_run_tool $args
  e2e_wait_starts 1 0
  sleep 0.5  # room for a second start, which must not come
  e2e_check "'$args' ends within 10 s (${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 0 10000
  e2e_check "'$args' started only the rescan" e2e_same "$(e2e_commands_since 0 | cut -d' ' -f2-)" "devcon rescan"
done
e2e_check "the profiles stayed where they were" e2e_same "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep -c '^Static#')" 2
e2e_finish
