#!/usr/bin/env bash
# A restore whose adapter never comes back gives up on the watchdog's 91st tick, about 91 s
# after the start, having started nothing but the rescan; asked for a status, it exits with 5.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" adapter_never_appears

e2e_set_windows winxp
e2e_probe set-profiles "$E2E_SERVICE_KEY" 0 2 400
e2e_start_viewer
e2e_run_tool /r /status "$E2E_PREFIX_HW"
e2e_wait_starts 1 "$E2E_RUN_START"
e2e_stop_viewer
e2e_check "run gave up after about 91 s (${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 89000 100000
e2e_check "exit status 5: gave up (got $E2E_RUN_RC)" e2e_same "$E2E_RUN_RC" 5
e2e_check "only the rescan was started" e2e_same "$(e2e_commands_since "$E2E_RUN_START" | cut -d' ' -f2-)" "devcon rescan"
e2e_check "the saved profiles stay in the service key" e2e_same "$(e2e_probe dump "$E2E_SERVICE_KEY" | grep -c '^Static#')" 2
e2e_finish
