# The runs of an installer example: one driver update, the cycles on three Windows, the status
# table, the restart. Sourced by examples_lib.sh.

# Runs one installer example through a driver update on a fresh machine of the given Windows:
# $1 the Windows (winxp, win7, win10), $2 which example (nsis, msi, batch), $3 what stands in:
# "" nothing, -standin the stand-in for corvane.exe, -notprog a file that is no program for it,
# -baddriver the stand-in for devcon.exe (its "update" ends with CORVANE_EXIT_UPDATE). Sets
# E2E_EXAMPLE_RC (the installer's exit code), E2E_EXAMPLE_OUT (what it printed), E2E_EXAMPLE_REPORT
# (its own report: the batch file's output, the NSIS and MSI examples' driver-update.log) and
# E2E_EXAMPLE_LOG (corvane.log).
e2e_example_run() {
  local windows=$1 kind=$2 variant=${3:-} out="$E2E_WORK/installer-out.txt" report tools
  e2e_example_machine "$windows"
  e2e_start_driver_work
  case $kind in
    nsis)
      cp "$E2E_BUILD/examples/driver-update$variant.exe" "$E2E_APP/driver-update.exe"
      e2e_wine "$E2E_APP/driver-update.exe" /S '/D=C:\drv' >"$out" 2>&1
      E2E_EXAMPLE_RC=$?
      report="$WINEPREFIX/drive_c/drv/driver-update.log" ;;
    msi)
      cp "$E2E_BUILD/examples/driver-update$variant.msi" "$E2E_APP/driver-update.msi"
      e2e_wine msiexec /i 'C:\corvane\driver-update.msi' /qn >"$out" 2>&1
      E2E_EXAMPLE_RC=$?
      report= ;;
    batch)
      cp "$E2E_BUILD/examples/driver-update.cmd" "$E2E_APP/"
      case $variant in
        -standin) cp "$E2E_BUILD/exit_with.exe" "$E2E_APP/corvane.exe" ;;
        -notprog) cp "$E2E_BUILD/examples/not-a-program.exe" "$E2E_APP/corvane.exe" ;;
        -baddriver) cp "$E2E_BUILD/exit_with.exe" "$E2E_APP/devcon.exe" ;;
      esac
      mkdir -p "$E2E_APP/driver"
      cp "$E2E_SRC/examples/driver/netexample.inf" "$E2E_APP/driver/"
      e2e_wine cmd /c 'C:\corvane\driver-update.cmd' >"$out" 2>&1
      E2E_EXAMPLE_RC=$?
      report=$out ;;
  esac
  E2E_EXAMPLE_OUT=$(tr -d '\r' <"$out")
  tools=$(e2e_example_tools)
  [ -n "$report" ] || report="$tools/driver-update.log"
  E2E_EXAMPLE_REPORT=$(tr -d '\r' <"$report" 2>/dev/null)
  E2E_EXAMPLE_LOG="$tools/corvane.log"
  e2e_stop_driver_work
  e2e_wait_doubles
  echo "  installer exit code $E2E_EXAMPLE_RC; the tools saw:"
  e2e_example_starts | sed 's/^/    /'
}

# One example on the three Windows with this build's corvane.exe: Windows XP and 7, and Windows 10,
# where the backup exports only because the example passes /newer. Each run: the installer ended
# with 0, the backup exported before the adapter was removed, the profiles came back, corvane.log
# shows both runs and no restore is left arranged for the next logon. Further words name the
# Windows to take instead of all three.
e2e_example_cycles() {
  local kind=$1 windows all=(winxp win7 win10)
  shift
  [ $# -gt 0 ] && all=("$@")
  for windows in "${all[@]}"; do
    e2e_init "$E2E_ARG_BUILD" "$E2E_ARG_SRC" "example_${kind}_$windows"
    echo "$windows"
    e2e_example_run "$windows" "$kind"
    e2e_check "$windows: the installer ended with 0" e2e_same "$E2E_EXAMPLE_RC" 0
    e2e_check "$windows: both runs were given /newer, by corvane.log" e2e_same \
      "$(grep -oE '\[Run\](backup|restore), version code [0-9]+, /newer,' "$E2E_EXAMPLE_LOG" 2>/dev/null |
        sed -E 's/^\[Run\]([a-z]+),.*/\1/')" "backup
restore"
    if [ "$windows" != winxp ]; then
      e2e_check "$windows: the export came before the adapter's removal" e2e_same \
        "$(e2e_example_starts | grep -oE '^(netsh wlan export|devcon(.exe)? remove)' | head -n 2 | tr '\n' '|')" \
        "netsh wlan export|$(e2e_example_starts | grep -oE '^devcon(.exe)? remove')|"
    fi
    e2e_check_profiles_survived "$windows"
    e2e_check_example_log "$E2E_EXAMPLE_LOG" "$windows"
    e2e_check "$windows: the backup is kept in Program Files, not in a temporary folder" \
      test -d "$(e2e_example_tools)/ProfileBackup"
    e2e_check "$windows: no restore is left arranged for the next logon" e2e_same "$(e2e_runonce)" ""
    e2e_cleanup
  done
}

# An installer's exit code as Wine hands it to a Unix parent: its low 8 bits (3010 shows as 194).
# e2e_exit_is RC CODE: RC is what CODE gives; CODE "nonzero" takes any failure.
e2e_exit_is() {
  if [ "$2" = nonzero ]; then
    [ "$1" -ne 0 ] && return 0
    echo "          found:  $1, wanted a failure"
    return 1
  fi
  e2e_same "$1" $(($2 & 255))
}

# The table: the backup's status read through the installer. Each row a fresh machine (Windows 7)
# where the stand-in's backup ends with the row's code (its restore with 0), or where corvane.exe
# cannot be started at all. Only 0 to 3 go on to remove the adapter; every other value stops
# before it is touched. $1 the example; $2 the installer's exit code when it goes on, $3 when it
# stops; $4 a command that prints the report line a row's code gives (the code is its argument).
e2e_example_table() {
  local kind=$1 rc_on=$2 rc_stop=$3 report_line=$4 code variant go removed
  echo "table: the backup's status -> adapter removed? installer's exit code, report"
  for code in 0 1 2 3 4 5 6 7 0xC0000005 never; do
    e2e_init "$E2E_ARG_BUILD" "$E2E_ARG_SRC" "example_${kind}_status_$code"
    if [ "$code" = never ]; then variant=-notprog; else variant=-standin; fi
    export CORVANE_EXIT_B=$code CORVANE_EXIT_R=0
    e2e_example_run win7 "$kind" "$variant" >/dev/null
    case $code in 0 | 1 | 2 | 3) go=1 ;; *) go=0 ;; esac
    removed=$(e2e_example_removals)
    echo "  $code: removed $removed time(s), exit code $E2E_EXAMPLE_RC, report: $(echo "$E2E_EXAMPLE_REPORT" | grep -m1 '^corvane /b')"
    if [ "$go" = 1 ]; then
      e2e_check "$code: the adapter was removed once" e2e_same "$removed" 1
      e2e_check "$code: the installer ended with $rc_on" e2e_exit_is "$E2E_EXAMPLE_RC" "$rc_on"
    else
      e2e_check "$code: the adapter was never removed" e2e_same "$removed" 0
      e2e_check "$code: the adapter is still installed" e2e_same "$(e2e_adapter_installed)" 1
      e2e_check "$code: the installer stopped with $rc_stop" e2e_exit_is "$E2E_EXAMPLE_RC" "$rc_stop"
      e2e_check "$code: no restore is arranged for the next logon" e2e_same "$(e2e_runonce)" ""
    fi
    e2e_check "$code: the report gives the value" e2e_same \
      "$(echo "$E2E_EXAMPLE_REPORT" | grep -m1 '^corvane /b')" "$($report_line "$code")"
    unset CORVANE_EXIT_B CORVANE_EXIT_R
    e2e_cleanup
  done
}

# The restart: on Windows 7 the adapter does not come back while the installer runs, so its restore
# gives up (5) and the restore arranged for the next logon stays. The "restart" (wineboot
# --restart, which runs HKLM's RunOnce entries as Windows does at an administrator's logon) with the
# adapter back runs it: every profile is back, in the user's order, and the arrangement is gone.
# $1 the example, $2 the installer's exit code when a restart is to finish the job.
e2e_example_restart() {
  local kind=$1 rc_restart=$2 arranged tools before
  e2e_init "$E2E_ARG_BUILD" "$E2E_ARG_SRC" "example_${kind}_restart"
  echo "restart: the adapter comes back only after a restart"
  E2E_ADAPTER_LATE=1 e2e_example_run win7 "$kind"
  tools=$(e2e_example_tools)
  e2e_check "restart: the installer ended with $rc_restart" e2e_exit_is "$E2E_EXAMPLE_RC" "$rc_restart"
  e2e_check "restart: its restore gave up (5)" e2e_same \
    "$(grep -c '\[Status\]5: ' "$E2E_EXAMPLE_LOG" 2>/dev/null)" 1
  arranged=$(e2e_runonce)
  e2e_check "restart: a restore from the lasting folder is arranged for the next logon" e2e_same \
    "$arranged" "\"$(winepath_of "$tools")\\corvane.exe\" /r /newer /status /log $E2E_EXAMPLE_HW"
  e2e_check "restart: the three exports wait in that folder" e2e_same \
    "$(find "$tools/ProfileBackup" -maxdepth 1 -name '*.xml' | wc -l)" 3
  e2e_install_adapter
  e2e_device_on
  before=$(grep -c 'file=exists' "$E2E_DOUBLES_LOG")
  e2e_wine wineboot --restart >/dev/null 2>&1
  e2e_wait_doubles
  e2e_check "restart: the restart's restore added all three back" e2e_same \
    "$(($(grep -c 'file=exists' "$E2E_DOUBLES_LOG") - before))" 3
  e2e_check "restart: the WLAN service lists them in the user's order" e2e_same \
    "$(tr -d '\r' <"$E2E_WLAN_STATE")" "$(e2e_service_list "$E2E_GUID" "${E2E_EXAMPLE_ORDER[@]}" | tr -d '\r')"
  e2e_check "restart: corvane.log ends with that restore done" e2e_same \
    "$(grep '\[Status\]' "$E2E_EXAMPLE_LOG" | tail -n 1 | tr -d '\r' | cut -d' ' -f3-)" "[Status]0: done"
  e2e_check "restart: it ran once: nothing is left arranged" e2e_same "$(e2e_runonce)" ""
  e2e_cleanup
}

# The driver install says a restart is needed (devcon's 1, from the stand-in): the installer takes
# it for no failure, the restore runs and, having ended well, takes the arrangement away. $1 the
# example, $2 the installer's exit code then.
e2e_example_restart_needed() {
  local kind=$1 rc=$2
  e2e_init "$E2E_ARG_BUILD" "$E2E_ARG_SRC" "example_${kind}_restart_needed"
  echo "restart needed: devcon's update ends with 1"
  export CORVANE_EXIT_UPDATE=1
  e2e_example_run win7 "$kind" -baddriver
  unset CORVANE_EXIT_UPDATE
  e2e_check "restart needed: the installer ended with $rc" e2e_exit_is "$E2E_EXAMPLE_RC" "$rc"
  e2e_check "restart needed: the report gives devcon's 1 and the restore's 0" e2e_same \
    "$(echo "$E2E_EXAMPLE_REPORT" | grep -E '^(devcon update|corvane /r):')" \
    "$( [ "$kind" = msi ] || echo 'devcon update: 1'; echo 'corvane /r: 0')"
  e2e_check "restart needed: the restore ran and added all three" e2e_same "$(e2e_outcomes | grep -c 'file=exists')" 3
  e2e_check "restart needed: the restore ended well, so nothing is left arranged" e2e_same "$(e2e_runonce)" ""
  e2e_cleanup
}

# A Unix path under the prefix's drive C as Windows names it.
winepath_of() {
  local rel=${1#"$WINEPREFIX/drive_c/"}
  echo "C:\\${rel//\//\\}"
}

# In the emulated machine, many times slower than a native run, an example runs with the shipped
# 32-bit image what its bitness can change: the Windows 10 cycle (a 32-bit installer and tool on
# 64-bit Windows, /newer under WOW64, Program Files (x86)) and the restart (the restore arranged in
# the registry view Windows reads at the next logon). The status table reads a stand-in, whatever
# the image, and runs on the 64-bit image and wherever the kernel runs the 32-bit one natively.
# True when that is all this run does.
e2e_example_in_machine_only() {
  local kind=$1 restart_rc=$2
  [ -n "${CORVANE_IN_MACHINE:-}" ] || return 1
  e2e_example_cycles "$kind" win10
  e2e_example_restart "$kind" "$restart_rc"
  return 0
}
