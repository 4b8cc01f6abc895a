#!/usr/bin/env bash
# Makes the WoW64 Wine's chroot (see scripts/windows/wow64.sh) unless it is there, and prints what it
# holds. CORVANE_WOW64_ROOT picks another place, e.g. to time a creation from scratch.
set -uo pipefail
windows=$(cd "$(dirname "${BASH_SOURCE[0]}")/../windows" && pwd -P)
# shellcheck source=../windows/wow64.sh
source "$windows/wow64.sh"
# That Wine makes 32-bit system calls: on a kernel that runs no 32-bit code every 32-bit program
# would crash one by one. Said once, here, when the WoW64 way was asked for on such a kernel.
if ! bash "$windows/run" --probe; then
  echo "wow64: this kernel runs no 32-bit code, so the WoW64 Wine cannot run here; leave CORVANE_WIN32_RUNNER unset (or set it to emulated) and the 32-bit image runs in the emulated machine" >&2
  exit 1
fi
started=$(date +%s)
corvane_wow64_ensure || { echo "wow64: could not make the chroot at $CORVANE_WOW64_ROOT" >&2; exit 1; }
echo "wow64 chroot $CORVANE_WOW64_ROOT ready after $(($(date +%s) - started)) s: $(cat "$CORVANE_WOW64_ROOT/.corvane-ready")"
# The figure line of the test command: how the 32-bit image runs on this machine.
bash "$windows/run" --describe
