#!/usr/bin/env bash
# Command lines that ask for neither a backup nor a restore end at once, after the rescan that
# every run starts, and touch no profile. Each run's first trace line says what it was asked, its
# last why it did nothing.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" unknown_mode

e2e_set_windows winxp
e2e_install_adapter
e2e_device_on
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 2 400
e2e_start_viewer
while IFS='|' read -r args first last; do
  : >"$E2E_DOUBLES_LOG"
  : >"$E2E_TRACE_LOG"
  # shellcheck disable=SC2086 # the words are the command line's
  e2e_run_tool $args
  # Every child the tool started has ended and logged all it did: a second start would show.
  e2e_wait_starts 1 0
  e2e_check "'$args' ends within 10 s (${E2E_RUN_MS} ms)" e2e_between "$E2E_RUN_MS" 0 10000
  e2e_check "'$args' started only the rescan" e2e_same "$(e2e_commands_since 0 | cut -d' ' -f2-)" "devcon rescan"
  e2e_check "'$args' says what it was asked, then why it did nothing" e2e_same \
    "$(sed -n '1p;$p' "$E2E_TRACE_LOG")" "$first"$'\n'"$last"
done <<CASES
/x $E2E_PREFIX_HW|[Run]mode "/x", version code 8, prefix $E2E_PREFIX_HW|[Refused]command line: the mode "/x" is neither /b nor /r
/B $E2E_PREFIX_HW|[Run]mode "/B", version code 8, prefix $E2E_PREFIX_HW|[Refused]command line: the mode "/B" is neither /b nor /r
/b|[Run]refused command line, version code 8|[Refused]command line: it has no blank, so no prefix follows the mode
|[Run]refused command line, version code 8|[Refused]command line: it is empty
/b USB\\VID_EEEE&PID_FFFF|[Run]backup, version code 8, prefix USB\\VID_EEEE&PID_FFFF|[No adapter]no adapter matches USB\\VID_EEEE&PID_FFFF; nothing was saved
CASES
e2e_stop_viewer
e2e_check "the profiles stayed where they were" e2e_same "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep -c '^Static#')" 2
e2e_finish
