#!/usr/bin/env bash
# Windows XP, runs in a sequence: a backup that was killed after two of three profiles left the
# series cut (#0000 and #0001 in the service key, #0002 still in the interface key). The next
# backup finishes it; a network saved since then (left at a high index) is backed up after the
# three without writing over any; the restore puts all four back as one unbroken series. A second
# restore, with nothing saved, leaves the adapter alone: no disable or enable, status 2.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" xp_sequence

IFC="$E2E_INTERFACES_KEY\\$E2E_GUID"
statics() { e2e_probe dump "$1" | grep '^Static#'; }

e2e_set_windows winxp
e2e_install_adapter
e2e_device_on
# What the killed backup left behind.
e2e_probe set-profiles "$E2E_SERVICE_KEY" 0 2 700
e2e_probe set-profiles "$IFC" 2 1 700
e2e_start_viewer

echo "backup after a killed one"
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_check "the backup ended with 0 (it saved the rest: $E2E_RUN_RC)" e2e_same "$E2E_RUN_RC" 0
e2e_check "the interface key holds no profile" e2e_same "$(statics "$IFC" | wc -l)" 0
# The two saved before are as the killed run left them; the third arrives as every move writes it.
e2e_check "the service key holds the three, in order" e2e_same "$(statics "$E2E_SERVICE_KEY")" \
"Static#0000 type=3 size=700 pattern=0
Static#0001 type=3 size=700 pattern=1
Static#0002 type=3 size=890 pattern=2+zeros"

echo "a network saved since, then another backup before any restore"
e2e_probe set-profiles "$IFC" 3 1 700
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_check "the second backup ended with 0 ($E2E_RUN_RC)" e2e_same "$E2E_RUN_RC" 0
e2e_check "the new network went after the three, none written over" e2e_same "$(statics "$E2E_SERVICE_KEY")" \
"Static#0000 type=3 size=700 pattern=0
Static#0001 type=3 size=700 pattern=1
Static#0002 type=3 size=890 pattern=2+zeros
Static#0003 type=3 size=890 pattern=3+zeros"

echo "reinstall and restore"
e2e_remove_adapter
e2e_device_off
( sleep 2; e2e_install_adapter; e2e_device_on ) &
appear_pid=$!
e2e_run_tool /r /status "$E2E_PREFIX_HW"
wait "$appear_pid"
e2e_check "the restore ended with 0 ($E2E_RUN_RC)" e2e_same "$E2E_RUN_RC" 0
e2e_check "all four are back, one unbroken series" e2e_same "$(statics "$IFC")" \
"Static#0000 type=3 size=890 pattern=0+zeros
Static#0001 type=3 size=890 pattern=1+zeros
Static#0002 type=3 size=890 pattern=2+zeros
Static#0003 type=3 size=890 pattern=3+zeros"
e2e_check "the service key holds none" e2e_same "$(statics "$E2E_SERVICE_KEY" | wc -l)" 0

echo "a restore with nothing saved"
again_start=$(e2e_now_ms)
e2e_run_tool /r /status "$E2E_PREFIX_HW"
e2e_wait_starts 1 "$again_start"
e2e_stop_viewer
e2e_check "it ended with 2 ($E2E_RUN_RC)" e2e_same "$E2E_RUN_RC" 2
e2e_check "it started only the rescan: the adapter was never disabled" e2e_same \
  "$(e2e_commands_since "$again_start" | cut -d' ' -f2-)" "devcon rescan"
e2e_check "the trace says there was nothing to restore" e2e_file_has_line "$E2E_TRACE_LOG" \
  "[No profiles]the service key holds no Static# profile; nothing to restore"
e2e_check "the profiles stayed on the adapter" e2e_same "$(statics "$IFC" | wc -l)" 4
e2e_finish
