#!/usr/bin/env bash
# A command line that ends in a blank names no adapter: an empty prefix would match the first
# adapter listed, another one than meant. "/b " and "/r " end at once after the rescan, and no
# profile moves.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" empty_prefix

e2e_set_windows winxp
e2e_install_adapter
e2e_device_on
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 2 400
e2e_probe set-profiles "$E2E_SERVICE_KEY" 5 1 300
cp "$E2E_BUILD/e2e-progs/run_exact.exe" "$E2E_APP/"
for args in "/b " "/r " "/b    "; do
  : >"$E2E_DOUBLES_LOG"
  start=$(e2e_now_ms)
  # The exact command line, trailing blanks included: a shell's argument would come quoted.
  e2e_wine "$E2E_APP/run_exact.exe" "C:\\corvane\\corvane.exe $args" >/dev/null 2>&1
  rc=$?
  ms=$(($(e2e_now_ms) - start))
  # Every child the tool started has ended and logged all it did: a second start would show.
  e2e_wait_starts 1 0
  e2e_check "'$args' ran and ended (status $rc)" e2e_same "$rc" 0
  e2e_check "'$args' ends at once (${ms} ms)" e2e_between "$ms" 0 10000
  e2e_check "'$args' started only the rescan" e2e_same "$(e2e_commands_since 0 | cut -d' ' -f2-)" "devcon rescan"
done
e2e_check "the interface key kept its two profiles" e2e_same "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep -c '^Static#')" 2
e2e_check "the service key kept its one profile" e2e_same "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep -c '^Static#')" 1
e2e_finish
