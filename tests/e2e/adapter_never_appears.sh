#!/usr/bin/env bash
# A restore whose adapter never comes back gives up on the watchdog's 91st tick, about 91 s
# after the start, having started nothing but the rescan.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" adapter_never_appears

e2e_set_windows winxp
e2e_probe set-profiles "$E2E_SERVICE_KEY" 0 2 400
e2e_start_viewer
e2e_run_tool /r "$E2E_PREFIX_HW"
e2e_stop_viewer
e2e_check "run gave up after about 91 s (${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 89000 100000
e2e_check "only the rescan was started" e2e_same "$(e2e_commands_since "$E2E_RUN_START" | cut -d' ' -f2-)" "devcon rescan"
e2e_check "the saved profiles stay in the service key" e2e_same "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep -c '^Static#')" 2
e2e_finish
