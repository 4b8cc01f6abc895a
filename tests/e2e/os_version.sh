#!/usr/bin/env bash
# The version code as the real GetVersionExA and IsWow64Process give it for each Windows: one
# prefix, the probe's per-application Windows version set in turn, the printed code compared.
# The probe is built like the tool's image: under wine64 it is a 64-bit process, so Vista and 7
# give their native codes; the 32-bit image under the WoW64 Wine is a 32-bit process on 64-bit
# Windows, so they give their WOW64 codes (13, 15). Windows 8 and 10 share one code: without a
# manifest naming Windows 10, Windows itself reports 6.2 to a program. The whole matrix is printed
# as one line ("[ version matrix win32 ] winxp 8, ...") for the test command's figures.
set -uo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
source "$src/scripts/windows/wine.sh"
corvane_wine_for_build "$build"

probe="$build/e2e-progs/osversion_probe.exe"
[ -f "$probe" ] || { echo "missing $probe (build the osversion_probe target)"; exit 1; }
if [ "${CORVANE_WINE:-}" = wow64 ]; then image=win32; else image=win64; fi

work="${CORVANE_E2E_WORK:-$build/e2e-work}/os_version"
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
matrix=()
while read -r version code64 code32; do
  if [ "$image" = win32 ]; then expected=$code32; else expected=$code64; fi
  if ! "$WINE64" reg add 'HKCU\Software\Wine\AppDefaults\osversion_probe.exe' /v Version /d "$version" /f \
      >/dev/null 2>&1; then
    echo "FAIL $version: could not set the version"
    fails=$((fails + 1))
    matrix+=("$version ?")
    continue
  fi
  got=$("$WINE64" "$probe" 2>/dev/null | tr -d '\r')
  matrix+=("$version ${got:-?}")
  if [ "$got" = "$expected" ]; then
    echo "ok   $version -> $got"
  else
    echo "FAIL $version -> '$got', expected $expected"
    fails=$((fails + 1))
  fi
done <<'TABLE'
winxp 8 8
winxp64 10 10
win2003 9 9
vista 12 13
win7 14 15
win8 16 16
win10 16 16
nt40 6 6
win2k 7 7
win98 4 4
win95 2 2
winme 5 5
TABLE

line=$(printf '%s, ' "${matrix[@]}")
echo "[ version matrix $image ] ${line%, }"
[ "$fails" -eq 0 ] || { echo "$fails version(s) misclassified"; exit 1; }
echo "all versions classified"
