# Shared by the scripts that drive Wine (scripts/windows/run first). Source it; it defines WINE64
# (the Wine that runs this build's programs), WINESERVER and corvane_wine_prefix.
#
# CORVANE_WINE=wow64 picks Wine 10 in WoW64 mode, which runs the 32-bit images as on 64-bit
# Windows (wow64/wine beside this file; the chroot it runs from is made on first use); otherwise
# Debian's wine64 runs the 64-bit build. CTest sets it per preset; corvane_wine_for_build reads it from a
# build folder for scripts started by hand.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
corvane_windows_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)

corvane_pick_wine() {
  if [ "${CORVANE_WINE:-}" = wow64 ]; then
    WINE64=$corvane_windows_scripts/wow64/wine
    WINESERVER=$corvane_windows_scripts/wow64/wineserver
  else
    WINE64=/usr/lib/wine/wine64
    WINESERVER=/usr/lib/wine/wineserver
  fi
}

# corvane_wine_for_build BUILD: the Wine for that build folder's programs, unless CORVANE_WINE
# already says which.
corvane_wine_for_build() {
  if [ -z "${CORVANE_WINE:-}" ] && [ -f "$1/corvane-wine" ]; then
    CORVANE_WINE=$(cat "$1/corvane-wine")
    export CORVANE_WINE
  fi
  corvane_pick_wine
}
corvane_pick_wine
# The GUID that tests use for an adapter whose device opens under Wine.
CORVANE_TEST_DEVICE_GUID='{c0ffee00-1234-4321-abcd-00000000feed}'

# corvane_copy_prefix FROM TO: a prefix of one's own, made from a ready one. Wine 10's prefix holds
# its builtin DLLs, over a gigabyte, which no test writes: in the emulated machine, where a copy
# of that takes minutes, the copy links them and copies only the registry files, which wineserver
# writes. A test that puts a file in place of one of the prefix's own must remove that first
# (cp --remove-destination), so that the ready prefix stays as it was.
corvane_copy_prefix() {
  if [ -n "${CORVANE_IN_MACHINE:-}" ]; then
    cp -al "$1" "$2" || return 1
    local reg
    for reg in "$1"/*.reg; do cp --remove-destination "$reg" "$2/" || return 1; done
  else
    cp -a "$1" "$2"
  fi
}

# corvane_wine_prefix DIR: make DIR a ready headless prefix unless it is one already. Where
# CORVANE_READY_PREFIX names a ready one (the emulated machine keeps one on its disk, since a
# wineboot there takes minutes), DIR is a copy of it.
corvane_wine_prefix() {
  local prefix=$1
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.corvane-ready" ]; then
      rm -rf "$prefix"
      if [ -n "${CORVANE_READY_PREFIX:-}" ] && [ -f "$CORVANE_READY_PREFIX/.corvane-ready" ]; then
        corvane_copy_prefix "$CORVANE_READY_PREFIX" "$prefix" || { echo "corvane_wine_prefix: cannot copy $CORVANE_READY_PREFIX" >&2; exit 1; }
        exit 0
      fi
      # A prefix whose boot failed is never marked ready: the next run makes it again instead of
      # every later test failing in a half-made prefix.
      if ! WINEPREFIX="$prefix" "$WINE64" wineboot -i >/dev/null 2>&1 ||
        ! WINEPREFIX="$prefix" "$WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1; then
        echo "corvane_wine_prefix: wineboot failed for $prefix" >&2
        WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1
        exit 1
      fi
      WINEPREFIX="$prefix" "$WINESERVER" -w
      ln -sf /dev/null "$prefix/dosdevices/$CORVANE_TEST_DEVICE_GUID"
      touch "$prefix/.corvane-ready"
    fi
  ) 9>"$prefix.lock"
}
