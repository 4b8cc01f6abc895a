#!/usr/bin/env bash
# The version code as the real GetVersionExA reports each Windows: one prefix, the probe's
# per-application Windows version set in turn, the printed code compared. wine64 runs the probe
# as a 64-bit process, so Vista and 7 give their native codes.
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$src/scripts/wine-env.sh"

probe="$build/e2e-progs/osversion_probe.exe"
[ -f "$probe" ] || { echo "missing $probe (build the osversion_probe target)"; exit 1; }

work="$build/e2e-work/os_version"
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix"
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

corvane_wine_prefix "$WINEPREFIX"
# One wineserver for the whole loop rather than one per program.
"$WINESERVER" -p >/dev/null 2>&1

fails=0
while read -r version expected; do
  if ! "$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\osversion_probe.exe' /v Version /d "$version" /f \
      >/dev/null 2>&1; then
    echo "FAIL $version: could not set the version"
    fails=$((fails + 1))
    continue
  fi
  got=$("$WINE64" "$probe" 2>/dev/null | tr -d '\r')
  if [ "$got" = "$expected" ]; then
    echo "ok   $version -> $got"
  else
    echo "FAIL $version -> '$got', expected $expected"
    fails=$((fails + 1))
  fi
done <<'TABLE'
winxp 8
winxp64 10
win2003 9
vista 12
win7 14
win8 16
nt40 6
win2k 7
win98 4
win95 2
winme 5
TABLE

[ "$fails" -eq 0 ] || { echo "$fails version(s) misclassified"; exit 1; }
echo "all versions classified"
