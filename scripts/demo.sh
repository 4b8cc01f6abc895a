#!/usr/bin/env bash
# The tool's main job, shown on a simulated machine: under Wine, with recording stand-ins for
# devcon and netsh, a Windows XP machine and then a Windows 7 machine each have their adapter's
# profiles backed up, the adapter uninstalled and installed again, and the profiles restored.
# The program shown is the one that ships: the 32-bit corvane.exe, run by Wine 10 in WoW64 mode as
# a 32-bit program on 64-bit Windows (the first run makes that Wine's chroot, a few minutes).
# Where this machine's kernel runs no 32-bit code, that Wine cannot start here: the demo then shows
# the same program built for 64-bit Windows under wine64, and with --emulated (or
# CORVANE_WIN32_RUNNER=emulated) the shipped image inside an emulated x86-64 machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
demo_started=$SECONDS

case "${1:-}" in
  --emulated) export CORVANE_WIN32_RUNNER=emulated ;;
  --in-machine) ;;  # scripts/windows/machine runs the demo this way inside the machine
  "") ;;
  *) echo "usage: bash scripts/demo.sh [--emulated]" >&2; exit 2 ;;
esac

build_programs() {
  echo "Building the $1 programs (corvane.exe, corvane-trace.exe) and the stand-ins (devcon, netsh, wlanapi.dll)..."
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "${CORVANE_JOBS:-2}" --target corvane corvane-trace devcon netsh wlanapi e2e_probe >/dev/null
}

if [ "${1:-}" = --in-machine ]; then
  exec > >(tee -a "${CORVANE_MACHINE_PROGRESS:-/dev/null}") 2>&1
  preset=win32
  ran="build/win32/corvane.exe, the shipped 32-bit image, under Wine 10 (WoW64) in an emulated x86-64 machine"
else
  bash scripts/setup/install-deps.sh
  runner=$(bash scripts/windows/run --how)
  if [ "$runner" = wow64 ]; then
    preset=win32
    build_programs win32
    bash scripts/setup/wow64.sh
    ran="build/win32/corvane.exe, the shipped 32-bit image, under Wine 10 (WoW64)"
  elif [ "${CORVANE_WIN32_RUNNER:-}" = emulated ]; then
    # The shipped image in the emulated machine: made once (minutes), booted for this demo, which
    # then runs inside it and shows its lines here as they come.
    build_programs win32
    echo "Making or checking the emulated machine (a few minutes the first time)..."
    bash scripts/windows/machine ensure
    out=$root/build/win32/demo-machine
    mkdir -p "$out"
    printf 'demo\t1800\t-\tbash %q/scripts/demo.sh --in-machine\n' "$root" >"$out/jobs"
    bash scripts/windows/machine run "$out/jobs" "$out" 2400
    exit "$(cat "$out/demo.rc")"
  else
    echo "This machine's kernel runs no 32-bit code, so the shipped 32-bit corvane.exe cannot run here;"
    echo "shown instead: the same program built for 64-bit Windows, under wine64."
    echo "(bash scripts/demo.sh --emulated runs the shipped image in an emulated x86-64 machine.)"
    preset=win64
    build_programs win64
    ran="build/win64/corvane.exe, the same program built for 64-bit Windows, under wine64"
  fi
fi

source tests/e2e/lib.sh
build="$root/build/$preset"
echo "Running $ran."

show_profiles() {
  local title=$1 key=$2 lines
  lines=$(e2e_probe dump "$key" | grep '^Static#' || true)
  printf '    %-44s ' "$title:"
  if [ -z "$lines" ]; then echo "none"; else echo "$(echo "$lines" | wc -l) profile(s)"; echo "$lines" | sed 's/^/        /'; fi
}

show_commands() {
  echo "    commands the tool started (seconds after it started):"
  e2e_commands_since "$1" | awk '{ t = $1 / 1000; $1 = ""; printf "        %6.1f s %s\n", t, substr($0, 2) }'
}

show_trace() {
  echo "    trace lines the viewer received:"
  sed 's/^/        /' "$E2E_TRACE_LOG"
  : >"$E2E_TRACE_LOG"
}

run() {
  echo "  \$ corvane.exe $*"
  e2e_run_tool "$@"
  echo "    the run took $(awk -v ms="$E2E_RUN_MS" 'BEGIN { printf "%.1f", ms / 1000 }') s"
}

cycle_xp() {
  e2e_init "$build" "$root" demo-xp
  e2e_set_windows winxp
  e2e_install_adapter
  e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 3 600
  e2e_device_on
  e2e_start_viewer
  echo
  echo "== Windows XP: profiles are registry values of the Wireless Zero Configuration service"
  echo "   adapter $E2E_PREFIX_HW, instance $E2E_GUID"
  show_profiles "adapter's interface key before" "$E2E_INTERFACES_KEY\\$E2E_GUID"
  show_profiles "service key before" "$E2E_SERVICE_KEY"
  echo
  echo "-- backup, before the driver installer removes the adapter"
  run /b "$E2E_PREFIX_HW"
  local start=$E2E_RUN_START
  e2e_wait_starts 1 "$start" || true
  show_commands "$start"
  show_trace
  show_profiles "adapter's interface key after the backup" "$E2E_INTERFACES_KEY\\$E2E_GUID"
  show_profiles "service key after the backup" "$E2E_SERVICE_KEY"
  echo
  echo "-- the adapter is uninstalled; the restore starts at once and waits for it"
  echo "   (its registry keys come back after 4 s, its device opens after 8 s)"
  e2e_remove_adapter
  e2e_device_off
  ( sleep 4; e2e_install_adapter; sleep 4; e2e_device_on ) &
  local appear=$!
  run /r "$E2E_PREFIX_HW"
  start=$E2E_RUN_START
  wait "$appear"
  e2e_wait_starts 3 "$start" || true
  show_commands "$start"
  show_trace
  show_profiles "adapter's interface key after the restore" "$E2E_INTERFACES_KEY\\$E2E_GUID"
  show_profiles "service key after the restore" "$E2E_SERVICE_KEY"
  [ "$(e2e_probe dump "$E2E_INTERFACES_KEY\\$E2E_GUID" | grep -c '^Static#')" = 3 ] || demo_ok=0
  e2e_cleanup
  trap - EXIT
}

show_order() {
  printf '    %-44s %s\n' "$1:" "$(awk -F'\t' '$1 == "P" { printf "%s%s", sep, $2; sep = ", " }' "$E2E_WLAN_STATE" | tr -d '\r')"
}

cycle_win7() {
  e2e_init "$build" "$root" demo-win7
  # The user prefers Office to Home, which is not the order of the exported files' names: a
  # restore that only added them back would leave Home on top.
  e2e_wlan_service
  e2e_service_list "$E2E_GUID" CorvaneOffice CorvaneHome >"$E2E_WLAN_STATE"
  e2e_win7_ready
  echo
  echo "== Windows 7: profiles go through netsh into C:\\corvane\\ProfileBackup"
  echo "   adapter $E2E_PREFIX_HW, connection \"$E2E_CONNECTION\""
  show_order "the networks in the order the user prefers"
  echo
  echo "-- backup"
  run /b "$E2E_PREFIX_HW"
  local start=$E2E_RUN_START
  e2e_wait_starts 2 "$start" || true
  show_commands "$start"
  show_trace
  echo "    ProfileBackup now holds:"
  ls -1 "$E2E_APP/ProfileBackup" | sed 's/^/        /'
  echo
  echo "-- the adapter is uninstalled; the restore waits for it (keys and device back after 3 s)"
  e2e_remove_adapter
  e2e_device_off
  # The uninstall took the interface's profiles from the service.
  e2e_service_list "$E2E_GUID" >"$E2E_WLAN_STATE"
  ( sleep 3; e2e_install_adapter; e2e_device_on ) &
  local appear=$!
  run /r "$E2E_PREFIX_HW"
  start=$E2E_RUN_START
  wait "$appear"
  e2e_wait_starts 3 "$start" || true
  show_commands "$start"
  show_trace
  show_order "the networks' order after the restore"
  [ "$(tr -d '\r' <"$E2E_WLAN_STATE")" = "$(e2e_service_list "$E2E_GUID" CorvaneOffice CorvaneHome | tr -d '\r')" ] ||
    demo_ok=0
  echo "    what the netsh stand-in found for each add:"
  e2e_outcomes | grep 'add profile' | sed 's/^/        /'
  [ "$(e2e_outcomes | grep -c 'add profile.*file=exists')" = 2 ] || demo_ok=0
  if [ "$E2E_BITS" = 32 ]; then
    echo "    the 32-bit tool on 64-bit Windows turned file-system redirection off around netsh, so every"
    echo "    start was the 64-bit C:\\windows\\system32\\netsh.exe; starts of the SysWOW64 one: $(e2e_syswow64_starts)"
    [ "$(e2e_syswow64_starts)" = 0 ] || demo_ok=0
  fi
  e2e_cleanup
  trap - EXIT
}

demo_ok=1
cycle_xp
cycle_win7
echo
echo "Ran $ran; the demo took $((SECONDS - demo_started)) s."
if [ "$demo_ok" = 1 ]; then
  echo "Done: on both machines every profile was saved and put back, on Windows 7 in the order the user prefers."
else
  echo "Something did not come back as it should: see the account above."
  exit 1
fi
