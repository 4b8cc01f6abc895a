# Shared by the end-to-end scripts and the demo: a throwaway Wine prefix holding corvane.exe with
# the recording devcon double, the trace viewer and the probe beside it, the recording netsh double
# in the system folder, and the steps that make an adapter come and go. Source it, then call
# e2e_init BUILD_DIR SOURCE_DIR NAME.
#
# The build folder decides the Wine: a 64-bit build runs under wine64; the 32-bit release image
# runs under the WoW64 Wine as a 32-bit program on 64-bit Windows, with its probe and doubles
# 32-bit as well, so the probe's registry fixtures land in the view the tool reads (HKLM\Software
# is redirected for both, System\CurrentControlSet is shared). E2E_BITS says which (32 or 64).

E2E_PREFIX_HW='USB\VID_AAAA&PID_BBBB'
E2E_MATCHING_ID='USB\VID_AAAA&PID_BBBB&REV_0001'
E2E_GUID='{6b29fc40-ca47-1067-b31d-00dd010662da}'
E2E_CONNECTION='Wireless Network Connection'
E2E_CLASS_KEY='System\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002BE10318}'
E2E_NETWORK_KEY='System\CurrentControlSet\Control\Network\{4D36E972-E325-11CE-BFC1-08002BE10318}'
E2E_SERVICE_KEY='Software\Microsoft\WZCSVC'
E2E_INTERFACES_KEY='Software\Microsoft\WZCSVC\Parameters\Interfaces'

E2E_FAILS=0
E2E_CHECKS=0
# Timed checks are written for a native run, where they are exact. In the emulated machine every
# program start costs seconds and varies by seconds: there the machine measures its own speed
# before its first scenario (scripts/windows/machine-guest) and hands on an allowance in
# CORVANE_E2E_SLACK_MS, by which a timed step may be early or late (e2e_check_timed) and a bound
# on how long a step takes may be exceeded. Natively it is 0.
E2E_SLACK_MS=${CORVANE_E2E_SLACK_MS:-0}
# A deliberate slowdown of the stand-ins (tests/doubles/double.cpp): each waits this long before it
# acts and writes its end, the per-program setting before the general one, as the stand-ins read
# them. A bound on a step that waits for a stand-in allows its delay as well; with none set the
# bounds stay as they are.
# (A value that is not a number means no delay to them.)
e2e_delay_ms() {
  local value=${1:-${2:-}}
  if [[ $value =~ ^[0-9]+$ ]]; then echo $((10#$value)); else echo 0; fi
}
E2E_NETSH_DELAY_MS=$(e2e_delay_ms "${CORVANE_NETSH_DELAY_MS:-}" "${CORVANE_DOUBLE_DELAY_MS:-}")

e2e_init() {
  E2E_BUILD=$(cd "$1" && pwd)
  E2E_SRC=$(cd "$2" && pwd)
  E2E_NAME=$3
  # shellcheck source=../../scripts/windows/wine.sh
  source "$E2E_SRC/scripts/windows/wine.sh"
  corvane_wine_for_build "$E2E_BUILD"
  if [ "${CORVANE_WINE:-}" = wow64 ]; then E2E_BITS=32; else E2E_BITS=64; fi
  # The emulated machine keeps scenarios on its own disk (CORVANE_E2E_WORK).
  E2E_WORK="${CORVANE_E2E_WORK:-$E2E_BUILD/e2e-work}/$E2E_NAME"
  # A scenario killed midway may leave its tool folder read-only or immutable (status_codes makes
  # it so for one step): the next run makes it writable again rather than run in what is left.
  if ! rm -rf "$E2E_WORK" 2>/dev/null; then
    chattr -R -i "$E2E_WORK" 2>/dev/null
    chmod -R u+w "$E2E_WORK" 2>/dev/null
    rm -rf "$E2E_WORK" || { echo "cannot remove what an earlier run left in $E2E_WORK"; exit 1; }
  fi
  mkdir -p "$E2E_WORK"
  # One ready prefix per build folder, copied for every scenario: a copy takes seconds, a
  # wineboot many more.
  # (The emulated machine has a ready one of its own: CORVANE_READY_PREFIX.)
  local template=${CORVANE_READY_PREFIX:-$E2E_BUILD/e2e-template}
  corvane_wine_prefix "$template"
  export WINEPREFIX="$E2E_WORK/prefix"
  corvane_copy_prefix "$template" "$WINEPREFIX"
  E2E_APP="$WINEPREFIX/drive_c/corvane"
  mkdir -p "$E2E_APP"
  local f
  for f in corvane.exe devcon.exe corvane-trace.exe e2e-progs/e2e_probe.exe; do
    cp "$E2E_BUILD/$f" "$E2E_APP/" || { echo "missing $E2E_BUILD/$f"; exit 1; }
  done
  # netsh lives in the system folder, in place of Wine's own, which the override sets aside. On
  # 64-bit Windows a 32-bit program gets SysWOW64's netsh while redirection is on; that one is a
  # stand-in which tags its records, so a test sees when it was started.
  cp --remove-destination "$E2E_BUILD/system32/netsh.exe" "$WINEPREFIX/drive_c/windows/system32/netsh.exe" ||
    { echo "missing $E2E_BUILD/system32/netsh.exe"; exit 1; }
  if [ -f "$E2E_BUILD/syswow64/netsh.exe" ]; then
    cp --remove-destination "$E2E_BUILD/syswow64/netsh.exe" "$WINEPREFIX/drive_c/windows/syswow64/netsh.exe" ||
      { echo "the prefix has no syswow64 folder"; exit 1; }
  fi
  case ";$WINEDLLOVERRIDES;" in *";netsh.exe=n;"*) ;; *) export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;netsh.exe=n" ;; esac
  # The WLAN service is a stand-in too (tests/doubles/wlanapi.cpp): without CORVANE_WLAN_STATE it
  # answers as a service that is not running, so a run keeps no order and says so in one line.
  # Wine's own wlanapi.dll is never asked: its answers are not Windows'.
  cp --remove-destination "$E2E_BUILD/system32/wlanapi.dll" "$WINEPREFIX/drive_c/windows/system32/wlanapi.dll" ||
    { echo "missing $E2E_BUILD/system32/wlanapi.dll"; exit 1; }
  if [ -f "$E2E_BUILD/syswow64/wlanapi.dll" ]; then
    cp --remove-destination "$E2E_BUILD/syswow64/wlanapi.dll" "$WINEPREFIX/drive_c/windows/syswow64/wlanapi.dll"
  fi
  case ";$WINEDLLOVERRIDES;" in *";wlanapi=n;"*) ;; *) export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wlanapi=n" ;; esac
  # In the emulated machine a wineserver started afresh for each program costs seconds: keep one
  # for the whole scenario (e2e_cleanup ends it).
  [ -z "${CORVANE_IN_MACHINE:-}" ] || "$WINESERVER" -p
  E2E_DOUBLES_LOG="$E2E_WORK/doubles.log"
  E2E_TRACE_LOG="$E2E_WORK/trace.log"
  : >"$E2E_DOUBLES_LOG"
  export CORVANE_DOUBLE_LOG="Z:${E2E_DOUBLES_LOG//\//\\}"
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  e2e_stop_viewer >/dev/null 2>&1 || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  [ -n "${CORVANE_KEEP_E2E:-}" ] || rm -rf "$WINEPREFIX"
}

e2e_wine() { "$WINE64" "$@"; }

# Wine takes the ANSI code page from the locale of its processes, whether or not the system has
# that locale: with LC_ALL unset, C.UTF-8 or en_US.UTF-8 it is 1252, with pl_PL.UTF-8 1250, with
# ja_JP.UTF-8 932 (measured with "e2e_probe acp" under Debian 12's wine64). The scenarios about
# names the code page cannot spell set C.UTF-8; e2e_cannot_spell_lstroke checks the premise.
e2e_unicode_locale() {
  export LC_ALL=C.UTF-8 LANG=C.UTF-8
}
e2e_cannot_spell_lstroke() { e2e_probe acp | grep -q ' lstroke=0$'; }

# Moves the tool, with everything beside it, into drive C's folder NAME (UTF-8, as Wine names
# Unix files), and points the steps at it.
e2e_move_tool() {
  local to="$WINEPREFIX/drive_c/$1"
  mv "$E2E_APP" "$to" && E2E_APP=$to
}
# The probe prints through the C runtime in text mode: drop the carriage returns.
# Once a Windows program's last thread has ended, wineserver gives its Unix process a moment to go
# and then kills it: on a slow machine a probe that had done its work can so end with 137 (SIGKILL)
# in place of its own code. Every probe step but watch-title may be made twice (writes set what
# they set, waits wait again), so such a step runs again, and only the last run's output counts.
e2e_probe() {
  local out rc try
  for try in 1 2 3; do
    out=$("$WINE64" "$E2E_APP/e2e_probe.exe" "$@" | tr -d '\r'; exit "${PIPESTATUS[0]}")
    rc=$?
    if [ "$rc" -ne 137 ] || [ "$1" = watch-title ]; then break; fi
    echo "  ..    the probe's $1 was killed on its way out (try $try); running it again" >&2
  done
  [ -z "$out" ] || printf '%s\n' "$out"
  return "$rc"
}
e2e_now_ms() { date +%s%3N; }

# Which Windows corvane.exe is told it runs on: winxp, win7, vista, ...
e2e_set_windows() {
  e2e_wine reg add 'HKCU\Software\Wine\AppDefaults\corvane.exe' /v Version /d "$1" /f >/dev/null 2>&1
}

e2e_start_viewer() {
  : >"$E2E_TRACE_LOG"
  e2e_wine "$E2E_APP/corvane-trace.exe" /log "Z:${E2E_TRACE_LOG//\//\\}" >/dev/null 2>&1 &
  E2E_VIEWER_PID=$!
  # Found is not enough: until the viewer reads its queue a line sent to it can time out.
  e2e_probe wait-ready TMainFrame "TRACE Window" 30000 || { echo "trace viewer did not start"; return 1; }
}

e2e_stop_viewer() {
  if [ -n "${E2E_VIEWER_PID:-}" ]; then
    e2e_probe close-window TMainFrame "TRACE Window" || true
    wait "$E2E_VIEWER_PID" 2>/dev/null || true
    E2E_VIEWER_PID=
  fi
}

# The adapter as the registry knows it once installed: its class subkey, its connection and an
# (empty) WZC interface key.
e2e_install_adapter() {
  e2e_probe set-string "$E2E_CLASS_KEY\\0003" MatchingDeviceId 'PCI\VEN_CCCC&DEV_DDDD' &&
  e2e_probe set-string "$E2E_CLASS_KEY\\0003" NetCfgInstanceId '{00000000-0000-0000-0000-000000000001}' &&
  e2e_probe set-string "$E2E_CLASS_KEY\\0011" MatchingDeviceId "$E2E_MATCHING_ID" &&
  e2e_probe set-string "$E2E_CLASS_KEY\\0011" NetCfgInstanceId "$E2E_GUID" &&
  e2e_probe set-string "$E2E_NETWORK_KEY\\$E2E_GUID\\Connection" Name "$E2E_CONNECTION" &&
  e2e_probe make-key "$E2E_INTERFACES_KEY\\$E2E_GUID"
}

# What an uninstall takes away: the class subkey and the interface key (its values included).
e2e_remove_adapter() {
  e2e_probe delete-tree "$E2E_CLASS_KEY\\0011" && e2e_probe delete-tree "$E2E_INTERFACES_KEY\\$E2E_GUID"
}

e2e_device_on() { ln -sf /dev/null "$WINEPREFIX/dosdevices/${E2E_GUID,,}"; }
e2e_device_off() { rm -f "$WINEPREFIX/dosdevices/${E2E_GUID,,}"; }

# From here on the stand-in WLAN service runs: the wlanapi.dll stand-in and the netsh double's adds
# share its state (tests/doubles/wlan_state.h), the file E2E_WLAN_STATE.
e2e_wlan_service() {
  E2E_WLAN_STATE="$WINEPREFIX/drive_c/wlan-state.txt"
  export CORVANE_WLAN_STATE='C:\wlan-state.txt'
}
# The service's list for one interface: its GUID, then the profile group policy put on top (after
# --policy), then the user's profiles from the most preferred down.
e2e_service_list() {
  local guid=$1 name
  shift
  printf 'interface\t%s\t%s\r\n' "$guid" "$E2E_CONNECTION"
  if [ "${1:-}" = --policy ]; then
    printf 'G\t%s\r\n' "$2"
    shift 2
  fi
  for name in "$@"; do printf 'P\t%s\r\n' "$name"; done
}

# The stage most Windows 7 scenarios start from: the adapter installed with its device open, a
# ProfileBackup folder beside the tool and the viewer reading.
e2e_win7_ready() {
  e2e_set_windows win7 && e2e_install_adapter && e2e_device_on && mkdir -p "$E2E_APP/ProfileBackup" &&
    e2e_start_viewer
}

# Runs corvane.exe to its end; E2E_RUN_START and E2E_RUN_MS say when it started and how long it
# took, E2E_RUN_RC its exit code.
e2e_run_tool() {
  E2E_RUN_START=$(e2e_now_ms)
  e2e_wine "$E2E_APP/corvane.exe" "$@" >/dev/null 2>&1
  E2E_RUN_RC=$?
  E2E_RUN_MS=$(($(e2e_now_ms) - E2E_RUN_START))
  E2E_RUN_END_DAY_MS=$(e2e_day_ms)
}
# Now, in milliseconds since local midnight, the clock corvane.log is stamped by (Wine keeps the
# host's time zone).
e2e_day_ms() { date '+%H %M %S %N' | awk '{ print (($1 * 60 + $2) * 60 + $3) * 1000 + int($4 / 1000000) }'; }

# The commands the doubles saw since a time: "<ms after start> <command line>" per start.
e2e_commands_since() {
  local since=$1
  awk -F'\t' -v s="$since" 'NF == 2 && $1 >= s { printf "%d %s\n", $1 - s, $2 }' "$E2E_DOUBLES_LOG"
}

# Judging the doubles' log. The tool never waits for most of its children, so when it has ended a
# double may not yet have written its start, let alone what it did; a slow machine makes that
# window seconds wide. Before a log is read, the doubles must have ended: first by their processes
# (every child the tool started exists by the time the tool has ended, so once none runs, none
# will write again), then by their records (each start has its end line, which a double writes
# last). Both waits are bounded; a double still running or one that died without its end fails the
# scenario, and the checks that follow see the log as it stands.
E2E_DOUBLES_WAIT_MS=$((180000 + E2E_SLACK_MS))

e2e_starts_and_ends() {
  awk -F'\t' 'NF == 2 { s++ } NF == 4 && $4 == "end" { e++ } END { printf "%d %d\n", s, e }' "$E2E_DOUBLES_LOG"
}

e2e_wait_doubles() {
  local starts ends
  if ! e2e_probe wait-gone "$E2E_DOUBLES_WAIT_MS" devcon.exe netsh.exe; then
    e2e_wait_failed "a devcon or netsh double was still running after $E2E_DOUBLES_WAIT_MS ms"
    return 1
  fi
  read -r starts ends < <(e2e_starts_and_ends)
  [ "$starts" -eq "$ends" ] && return 0
  e2e_wait_failed "the doubles' log has $starts starts but $ends ends: a double died before its end"
  return 1
}

# A wait that failed fails the scenario, whatever the checks after it find.
e2e_wait_failed() {
  E2E_CHECKS=$((E2E_CHECKS + 1))
  E2E_FAILS=$((E2E_FAILS + 1))
  echo "  FAIL  $1"
}

# Waits for the doubles as above, then says whether N starts since a time are in the log.
e2e_wait_starts() {
  local n=$1 since=$2
  e2e_wait_doubles
  [ "$(awk -F'\t' -v s="$since" 'NF == 2 && $1 >= s' "$E2E_DOUBLES_LOG" | wc -l)" -ge "$n" ]
}

# The commands in the order the tool started them, as its trace shows them. The viewer writes each
# line to its log before the tool's send returns, so once the tool has ended (e2e_run_tool waits
# for it) every line it sent is there.
e2e_traced_commands() { sed -n 's/^\[CreateProcess\]cmdLine=//p' "$E2E_TRACE_LOG"; }

# How many starts came from the SysWOW64 netsh (the stand-in tags its records "[syswow64] ").
e2e_syswow64_starts() { awk -F'\t' 'NF == 2 && index($2, "[syswow64] ") == 1' "$E2E_DOUBLES_LOG" | wc -l; }
# How many starts came from the netsh of the system folder itself (its records carry no tag).
e2e_system32_netsh_starts() { awk -F'\t' 'NF == 2 && index($2, "netsh ") == 1' "$E2E_DOUBLES_LOG" | wc -l; }

e2e_outcomes() { awk -F'\t' 'NF == 3 { print $2 " -> " $3 }' "$E2E_DOUBLES_LOG"; }

e2e_check() {
  local what=$1
  shift
  E2E_CHECKS=$((E2E_CHECKS + 1))
  if "$@"; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what"
    E2E_FAILS=$((E2E_FAILS + 1))
  fi
}

e2e_between() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }

# The tool's own account of when it did what: corvane.log (a run with /log) stamps every line with
# the local time to the millisecond as the tool writes it. A pause the tool makes is measured there
# exactly, whatever a busy machine adds to the start of the program it then runs.
# e2e_log_lines_since N: the lines after the first N (what one run added); e2e_log_ms TEXT reads
# such lines on its input and prints, for each holding TEXT, its milliseconds since midnight. The
# run's end is the host's (E2E_RUN_END_DAY_MS): the log has no line for it.
E2E_TOOL_LOG_NAME=corvane.log
e2e_log_count() { if [ -f "$E2E_APP/$E2E_TOOL_LOG_NAME" ]; then wc -l <"$E2E_APP/$E2E_TOOL_LOG_NAME"; else echo 0; fi; }
e2e_log_lines_since() { tail -n +"$(($1 + 1))" "$E2E_APP/$E2E_TOOL_LOG_NAME" 2>/dev/null | tr -d '\r'; }
# What one run wrote to its log, shown under a check that failed: the viewer may be the one thing
# that cannot say (a hung one), and the prefix is gone after the scenario.
e2e_show_log_since() { e2e_log_lines_since "$1" | sed 's/^/          log:    /'; }
e2e_log_ms() {
  grep -F -- "$1" | awk '{ split($2, t, /[:.]/); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }'
}
# The same for the "result=" line that follows each line holding TEXT: when that start had
# returned. A pause the tool makes after a start runs from there; how long the start itself took
# is the machine's business.
e2e_log_result_ms() {
  awk -v text="$1" '
    follow && / result=/ { split($2, t, /[:.]/); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }
    { follow = index($0, text) > 0 }'
}
# A restore's adds as the tool logged them, in the run's lines after MARK: E2E_ADDS_APART, the ms
# from the first add's return to the second add's start; E2E_AFTER_LAST_ADD, from the second
# add's return to the run's end.
e2e_logged_add_pauses() {
  local lines add='[CreateProcess]cmdLine=netsh wlan add profile' r1 a2 r2
  lines=$(e2e_log_lines_since "$1")
  r1=$(echo "$lines" | e2e_log_result_ms "$add" | sed -n 1p)
  a2=$(echo "$lines" | e2e_log_ms "$add" | sed -n 2p)
  r2=$(echo "$lines" | e2e_log_result_ms "$add" | sed -n 2p)
  E2E_ADDS_APART=$(e2e_ms_from_to "${r1:-0}" "${a2:-0}")
  E2E_AFTER_LAST_ADD=$(e2e_ms_from_to "${r2:-0}" "$E2E_RUN_END_DAY_MS")
  # The lines the tool wrote from the first add's return up to the second add's start: each is
  # also sent to the viewer, which may take up to E2E_VIEWER_ANSWER_MS.
  E2E_LINES_BETWEEN_ADDS=$(echo "$lines" | awk -v add="$add" '
    index($0, add) { n++ } n == 1 && / result=/ { counting = 1 } counting && n == 1 { c++ } END { print c + 0 }')
}
# How long the tool waits for the viewer to take one trace line before it goes on without it.
E2E_VIEWER_ANSWER_MS=1000
# e2e_check_add_pauses LABEL: the two pauses of a restore's adds (e2e_logged_add_pauses), 3 s each.
# Between two adds the tool sleeps 3 s and sends the lines it writes there to the viewer, each
# within E2E_VIEWER_ANSWER_MS; a slowed netsh adds its delay wherever the tool waits for an add.
# A pause cut short or left out still fails; a viewer slow to answer does not.
e2e_check_add_pauses() {
  local apart_max=$((3000 + E2E_LINES_BETWEEN_ADDS * E2E_VIEWER_ANSWER_MS + E2E_NETSH_DELAY_MS))
  e2e_check_timed "$1adds 3 s apart, by the tool's log (${E2E_ADDS_APART} ms, at most $apart_max ms)" \
    e2e_between "$E2E_ADDS_APART" 2800 "$apart_max"
  e2e_check_timed "$1run ended 3 s after the last add in the tool's log (${E2E_AFTER_LAST_ADD} ms)" \
    e2e_between "$E2E_AFTER_LAST_ADD" 2800 $((4500 + E2E_NETSH_DELAY_MS))
}
# From one time of day to a later one, in ms (a run may cross midnight).
e2e_ms_from_to() {
  local d=$(($2 - $1))
  [ "$d" -lt 0 ] && d=$((d + 86400000))
  echo "$d"
}
# e2e_check_timed WHAT e2e_between VALUE LOW HIGH: a check of a pause or a duration (the pause
# between two starts as the doubles logged them, how long after its last start a run ended).
# Natively exact; in the emulated machine the bounds widen by the allowance the machine measured
# for itself. e2e_check_timed WHAT COMMAND...: any other check that holds only at native speed (a
# window hidden within 500 ms), not made in the emulated machine.
e2e_check_timed() {
  if [ "$E2E_SLACK_MS" -eq 0 ]; then
    e2e_check "$@"
  elif [ "$2" = e2e_between ] && [ $# -eq 5 ]; then
    e2e_check "$1 (allowing ${E2E_SLACK_MS} ms either way, the machine's measured speed)" \
      e2e_between "$3" $(($4 - E2E_SLACK_MS)) $(($5 + E2E_SLACK_MS))
  else
    echo "  --    $1: not timed in the emulated machine"
  fi
}
# A check that fails shows what it found beside what it wanted, so a failure seen once (a busy
# machine's) still says what happened after its prefix is gone.
e2e_same() {
  [ "$1" = "$2" ] && return 0
  printf '%s\n' "$1" | sed 's/^/          found:  /'
  printf '%s\n' "$2" | sed 's/^/          wanted: /'
  return 1
}
e2e_file_has_line() { grep -qxF -- "$2" "$1"; }

e2e_finish() {
  echo "$E2E_NAME: $((E2E_CHECKS - E2E_FAILS)) of $E2E_CHECKS checks passed"
  [ "$E2E_FAILS" -eq 0 ]
}
