# Shared by the scripts that drive wine64. Source it; it defines WINE64 and corvane_wine_prefix.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
WINE64=${WINE64:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
# The GUID that tests use for an adapter whose device opens under Wine.
CORVANE_TEST_DEVICE_GUID='{c0ffee00-1234-4321-abcd-00000000feed}'

# corvane_wine_prefix DIR: make DIR a ready headless prefix unless it is one already.
corvane_wine_prefix() {
  local prefix=$1
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.corvane-ready" ]; then
      rm -rf "$prefix"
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
