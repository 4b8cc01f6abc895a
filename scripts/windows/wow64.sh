# The WoW64 Wine that runs the 32-bit image as a 32-bit program on a 64-bit Windows.
#
# This machine's kernel refuses 32-bit Linux programs, so Debian 12's 32-bit Wine cannot start.
# Wine 10 as Debian's unstable suite builds it runs 32-bit Windows code inside its 64-bit
# process (the new WoW64 mode), so a minimal unstable system holds it, in a chroot kept at a
# machine-level place between runs. Source this file, then call corvane_wow64_ensure: it makes
# the chroot on first use (under a lock, so tests that ask at once wait for one another), and
# mounts /proc, /dev, /dev/pts and this checkout inside it, each only when missing. The ready
# marker is written only once Wine has run inside; a failure says what failed and returns 1.
#
#   CORVANE_WOW64_ROOT    where the chroot lives (default /var/cache/corvane/wow64-sid)
#   CORVANE_WOW64_MIRROR  the Debian mirror (default: the one this machine's apt sources name)

CORVANE_WOW64_ROOT=${CORVANE_WOW64_ROOT:-/var/cache/corvane/wow64-sid}
# The checkout this file belongs to, mounted at the same path inside the chroot and the machine.
CORVANE_CHECKOUT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
# Inside the chroot: Debian's wrapper picks the WoW64 loader for 32-bit images by itself.
CORVANE_WOW64_WINE=/usr/bin/wine
CORVANE_WOW64_WINESERVER=/usr/lib/x86_64-linux-gnu/wine/wineserver

corvane_wow64_log() { echo "wow64: $*" >&2; }

# The Debian mirror this machine's own apt sources use (deb822 files first, then sources.list).
corvane_wow64_mirror() {
  if [ -n "${CORVANE_WOW64_MIRROR:-}" ]; then echo "$CORVANE_WOW64_MIRROR"; return 0; fi
  local uri
  uri=$( { cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n'
           sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\2/p' /etc/apt/sources.list 2>/dev/null
         } | grep -E '^https?://.*/debian/?$' | head -1)
  echo "${uri:-http://deb.debian.org/debian}"
}

corvane_wow64_mounted() { mountpoint -q "$1" 2>/dev/null; }
# Whether a bind mount inside still shows the folder outside. A checkout removed and cloned again
# at the same path (as CI does) is a new folder, while the old mount goes on showing the removed
# one, empty: such a mount is made again.
corvane_wow64_current() { [ "$(stat -c %d:%i "$1" 2>/dev/null)" = "$(stat -c %d:%i "$2" 2>/dev/null)" ]; }

# Mounts what Wine and the tests need inside the chroot, each only when it is not there yet.
corvane_wow64_mount() {
  local root=$CORVANE_WOW64_ROOT
  if ! corvane_wow64_mounted "$root/proc"; then
    mount -t proc proc "$root/proc" || { corvane_wow64_log "cannot mount /proc in $root"; return 1; }
  fi
  local d
  for d in /dev /dev/pts "$CORVANE_CHECKOUT"; do
    if corvane_wow64_mounted "$root$d" && ! corvane_wow64_current "$d" "$root$d"; then
      corvane_wow64_log "$root$d shows a folder that is gone; mounting $d there again"
      umount "$root$d" 2>/dev/null || umount -l "$root$d" || { corvane_wow64_log "cannot unmount $root$d"; return 1; }
    fi
    if ! corvane_wow64_mounted "$root$d"; then
      mkdir -p "$root$d" && mount --bind "$d" "$root$d" || { corvane_wow64_log "cannot bind $d into $root"; return 1; }
    fi
  done
}

# Every mount below the chroot, deepest first: they go before a half-made chroot is removed, so
# that removing it can never reach /dev or the checkout.
corvane_wow64_unmount_all() {
  local root=$CORVANE_WOW64_ROOT m
  for m in $(awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
  done
  ! awk -v r="$root" '$2 == r || index($2, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts
}

corvane_wow64_create() {
  local root=$CORVANE_WOW64_ROOT mirror started
  mirror=$(corvane_wow64_mirror)
  started=$(date +%s)
  if [ "$(id -u)" != 0 ]; then corvane_wow64_log "making $root needs root"; return 1; fi
  command -v debootstrap >/dev/null || { corvane_wow64_log "debootstrap is missing (scripts/setup/install-deps.sh installs it)"; return 1; }
  if [ -e "$root" ]; then
    corvane_wow64_log "removing the unfinished chroot at $root"
    corvane_wow64_unmount_all || { corvane_wow64_log "something is still mounted below $root; not removing it"; return 1; }
    rm -rf --one-file-system "$root" || return 1
  fi
  mkdir -p "$root"
  corvane_wow64_log "making a Debian unstable chroot at $root from $mirror (a few minutes, once per machine)"
  if ! debootstrap --variant=minbase sid "$root" "$mirror" >"$root.debootstrap.log" 2>&1; then
    tail -20 "$root.debootstrap.log" >&2
    corvane_wow64_log "debootstrap failed; its log is $root.debootstrap.log"
    return 1
  fi
  corvane_wow64_mount || return 1
  # The unstable suite's Release file on a snapshot mirror is past its Valid-Until date.
  local apt=(chroot "$root" env -u TMPDIR DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Check-Valid-Until=false)
  if ! "${apt[@]}" update >"$root.apt.log" 2>&1 ||
     ! "${apt[@]}" install -y --no-install-recommends wine wine64 >>"$root.apt.log" 2>&1; then
    tail -20 "$root.apt.log" >&2
    corvane_wow64_log "installing Wine inside $root failed; the log is $root.apt.log"
    return 1
  fi
  local version
  version=$(chroot "$root" env -u TMPDIR "$CORVANE_WOW64_WINE" --version 2>&1) || {
    corvane_wow64_log "Wine does not start inside $root: $version"; return 1; }
  chroot "$root" apt-get clean >/dev/null 2>&1 || true
  echo "$version, made $(date -u +%FT%TZ) from $mirror in $(($(date +%s) - started)) s" >"$root/.corvane-ready"
  corvane_wow64_log "ready: $(cat "$root/.corvane-ready")"
}

# Makes sure the chroot exists and holds its mounts. Cheap once both are in place.
corvane_wow64_ensure() {
  local root=$CORVANE_WOW64_ROOT
  if [ -f "$root/.corvane-ready" ] && corvane_wow64_mounted "$root/proc" && corvane_wow64_mounted "$root/dev/pts" &&
     corvane_wow64_mounted "$root$CORVANE_CHECKOUT" && corvane_wow64_current "$CORVANE_CHECKOUT" "$root$CORVANE_CHECKOUT"; then
    return 0
  fi
  mkdir -p "$(dirname "$root")" || return 1
  (
    flock 8 || exit 1
    if [ ! -f "$root/.corvane-ready" ]; then corvane_wow64_create || exit 1; fi
    corvane_wow64_mount
  ) 8>"$root.lock"
}

# corvane_wow64_exec PROGRAM ARGS...: runs PROGRAM inside the chroot in the current folder, with
# the caller's environment less TMPDIR (Wine 10 aborts at start when it is set).
corvane_wow64_exec() {
  local here
  here=$(pwd -P)
  exec chroot "$CORVANE_WOW64_ROOT" /usr/bin/env -u TMPDIR /bin/sh -c 'cd "$0" 2>/dev/null || cd /; exec "$@"' "$here" "$@"
}
