#!/usr/bin/env bash
# Takes docs/trace-viewer.png: the 32-bit corvane-trace.exe on a real X display (Xvfb, Wine's X11
# driver, the WoW64 Wine) while the 32-bit corvane.exe runs a Windows 7 backup and a Windows XP
# backup and sends it their lines. Run as root on the build machine, after the win32 preset has
# been built; it adds Xvfb, xwd, xwininfo and netpbm to the WoW64 chroot the first time.
#
#   bash scripts/screenshot-viewer.sh [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
out=${1:-$root/docs/trace-viewer.png}
build=$root/build/win32
display=:71

source "$root/scripts/wow64-env.sh"
corvane_wow64_ensure
in_root() { chroot "$CORVANE_WOW64_ROOT" /usr/bin/env -u TMPDIR "$@"; }
if ! in_root sh -c 'command -v Xvfb && command -v xwd && command -v xwininfo && command -v pnmtopng' >/dev/null; then
  in_root apt-get -o Acquire::Check-Valid-Until=false update >/dev/null
  in_root env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Check-Valid-Until=false install -y \
    --no-install-recommends xvfb x11-apps x11-utils netpbm >/dev/null
fi

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "${CORVANE_JOBS:-2}" --target corvane corvane-trace devcon netsh e2e_probe >/dev/null

source "$root/tests/e2e/lib.sh"
e2e_init "$build" "$root" screenshot
# The template prefix is headless; this one draws on the display.
e2e_wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
# No window manager runs on the display: Wine draws the title bar and frame itself.
e2e_wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
"$WINESERVER" -k >/dev/null 2>&1 || true
"$WINESERVER" -w >/dev/null 2>&1 || true

in_root Xvfb "$display" -screen 0 1024x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
stop_all() {
  e2e_cleanup
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT
export DISPLAY=$display
for _ in $(seq 50); do in_root xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.2; done

e2e_install_adapter
e2e_device_on
mkdir -p "$E2E_APP/ProfileBackup"
e2e_start_viewer
e2e_set_windows win7
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_set_windows winxp
e2e_probe set-profiles "$E2E_INTERFACES_KEY\\$E2E_GUID" 0 3 600
e2e_run_tool /b "$E2E_PREFIX_HW"
sleep 2
lines=$(wc -l <"$E2E_TRACE_LOG")
[ "$lines" -ge 4 ] || { echo "the viewer logged only $lines line(s)"; exit 1; }
# The viewer's window with its frame: X knows it by its title; cropped to it from the whole screen.
tmp=$root/build/screenshot.xwd
in_root xwd -display "$display" -root -out "$tmp"
geometry=$(in_root xwininfo -display "$display" -name "TRACE Window" |
           awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF}
                END { if (w > 0) print x, y, w, h }')
if [ -n "$geometry" ]; then
  read -r x y w h <<<"$geometry"
  in_root sh -c 'xwdtopnm "$1" 2>/dev/null | pamcut -left "$3" -top "$4" -width "$5" -height "$6" | pnmtopng >"$2"' \
    _ "$tmp" "$out" "$x" "$y" "$w" "$h"
else
  in_root sh -c 'xwdtopnm "$1" 2>/dev/null | pnmtopng >"$2"' _ "$tmp" "$out"
fi
rm -f "$tmp"
echo "saved $out: the viewer with $lines trace lines"
