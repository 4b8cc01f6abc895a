# The scenario's own Wine prefix and the programs in it: corvane.exe with the recording devcon
# double, the trace viewer and the probe beside it, the recording netsh double and the stand-in
# wlanapi.dll in the system folders; running the tool, the probe and the viewer there.

e2e_init() {
  E2E_BUILD=$(cd "$1" && pwd)
  E2E_SRC=$(cd "$2" && pwd)
  E2E_NAME=$3
  # shellcheck source=../../../scripts/windows/wine.sh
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
# Read back before the tool runs: a run that meets another Windows than the scenario set takes
# another road and fails its checks for a reason no line of it shows. Twice in a loaded test run a
# scenario's runs behaved so; the value is now checked, written again when it is not there, and a
# value that will not stay is a failure of its own.
e2e_set_windows() {
  local key='HKCU\Software\Wine\AppDefaults\corvane.exe' try
  for try in 1 2 3; do
    e2e_wine reg add "$key" /v Version /d "$1" /f >/dev/null 2>&1
    e2e_wine reg query "$key" /v Version 2>/dev/null | tr -d '\r' | grep -qE "Version[[:space:]]+REG_SZ[[:space:]]+$1\$" &&
      return 0
    echo "  ..    Windows version $1 not read back after writing it (try $try)" >&2
  done
  e2e_wait_failed "the Windows version $1 could not be set for corvane.exe"
  return 1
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
