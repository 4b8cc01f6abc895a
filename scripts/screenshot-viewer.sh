#!/usr/bin/env bash
# Takes docs/trace-viewer.png: the trace viewer on a real X display (Xvfb, Wine's X11 driver)
# while corvane.exe runs a Windows 7 backup and, once the adapter has been reinstalled, its
# restore, both with /status, so the picture shows each run from its [Run] line to its [Status]
# line. Run as root on the build machine.
#
# Which build draws it depends on this machine's kernel (scripts/windows/run --probe):
#   - a kernel that runs 32-bit code: the shipped 32-bit corvane.exe and corvane-trace.exe (win32
#     preset) under the WoW64 Wine of the chroot; Xvfb, xwd, xwininfo and netpbm are added to the
#     chroot the first time;
#   - a kernel that runs none: the same sources built for 64-bit Windows (win64 preset) under the
#     host's wine64; Xvfb, the same tools and Wine's own fonts (fonts-wine: the fixed font of the
#     list, the marks of the title bar's buttons) are installed on the host the first time. The
#     emulated machine runs its jobs headless and takes no part in this.
# The viewer and the lines are the same either way; the last line printed says which build it was.
#
#   bash scripts/screenshot-viewer.sh [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
out=${1:-$root/docs/trace-viewer.png}
display=:71
x_tools='command -v Xvfb && command -v xwd && command -v xwininfo && command -v xdpyinfo && command -v pnmtopng'

# The X programs run where the Wine runs: `x_in` is the command that puts them there.
x_in=()
in_x() { "${x_in[@]}" "$@"; }
if bash "$root/scripts/windows/run" --probe; then
  preset=win32
  how="the 32-bit image under the WoW64 Wine"
  source "$root/scripts/windows/wow64.sh"
  corvane_wow64_ensure
  x_in=(chroot "$CORVANE_WOW64_ROOT" /usr/bin/env -u TMPDIR)
  if ! in_x sh -c "$x_tools" >/dev/null; then
    in_x apt-get -o Acquire::Check-Valid-Until=false update >/dev/null
    in_x env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Check-Valid-Until=false install -y \
      --no-install-recommends xvfb x11-apps x11-utils netpbm >/dev/null
  fi
else
  preset=win64
  how="the 64-bit build under wine64 (this kernel runs no 32-bit code)"
  if ! sh -c "$x_tools" >/dev/null || [ ! -f /usr/share/wine/fonts/marlett.ttf ]; then
    apt-get update >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      xvfb x11-apps x11-utils netpbm fonts-wine >/dev/null
  fi
fi
build=$root/build/$preset

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${CORVANE_JOBS:-2}" --target corvane corvane-trace devcon netsh wlanapi e2e_probe >/dev/null

source "$root/tests/e2e/lib.sh"
e2e_init "$build" "$root" screenshot
# The template prefix is headless; this one draws on the display.
e2e_wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
# No window manager runs on the display: Wine draws the title bar and frame itself.
e2e_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Debian 12's wine64 does not look for its own fonts in its data folder: without them the list
# has no fixed font and the title bar's buttons show letters. They go where Windows keeps fonts.
if [ "$preset" = win64 ]; then cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"; fi
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true

# Started without a function between, so that $! is Xvfb itself (chroot and env exec it) and the
# trap below ends the server, not a shell that waits for it.
"${x_in[@]}" Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
stop_all() {
  e2e_cleanup
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT
export DISPLAY=$display
for _ in $(seq 50); do in_x xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.2; done

# Two profiles that the netsh stand-in exports and the stand-in WLAN service lists, so the backup
# checks its export and records the order, and the restore puts that order back.
e2e_wlan_service
export CORVANE_NETSH_PROFILES="Home;Office"
e2e_service_list "$E2E_GUID" Home Office >"$E2E_WLAN_STATE"
e2e_win7_ready
e2e_run_tool /b /status "$E2E_PREFIX_HW"
e2e_wait_starts 2 "$E2E_RUN_START"
# The reinstall: the service forgets the interface, the adapter comes back while the restore waits.
e2e_remove_adapter
e2e_device_off
e2e_service_list "$E2E_GUID" >"$E2E_WLAN_STATE"
(
  sleep 2
  e2e_install_adapter
  e2e_device_on
) &
appear_pid=$!
e2e_run_tool /r /status "$E2E_PREFIX_HW"
wait "$appear_pid"
e2e_wait_starts 3 "$E2E_RUN_START"
sleep 2
lines=$(wc -l <"$E2E_TRACE_LOG")
runs=$(grep -c '^\[Run\]' "$E2E_TRACE_LOG" || true)
statuses=$(grep -c '^\[Status\]' "$E2E_TRACE_LOG" || true)
[ "$runs/$statuses" = 2/2 ] || { echo "the viewer logged $runs [Run] and $statuses [Status] line(s), not 2 and 2"; cat "$E2E_TRACE_LOG"; exit 1; }
# The viewer's window with its frame, cut from the whole screen: X knows it by its title.
tmp=$root/build/screenshot.xwd
in_x xwd -display "$display" -root -out "$tmp"
geometry=$(in_x xwininfo -display "$display" -name "TRACE Window" |
  awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
                END { if (w > 0) print x, y, w, h }')
# The whole screen when X does not know the window; the window only, when it does.
crop="cat"
if [ -n "$geometry" ]; then
  read -r x y w h <<<"$geometry"
  crop="pamcut -left $x -top $y -width $w -height $h"
fi
# xwdtopnm gives 16 bits a channel for this screen; at the screen's own 8 bits the picture's hundred
# or so colours make a palette, pixel for pixel the same and half the size in the repository.
in_x sh -c 'xwdtopnm "$1" 2>/dev/null | $3 | pamdepth 255 | pnmtopng -compression 9 >"$2"' _ "$tmp" "$out" "$crop"
rm -f "$tmp"
echo "saved $out: the viewer with $lines trace lines, taken with $how"
