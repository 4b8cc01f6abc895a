#!/usr/bin/env bash
# Installs what building and testing Corvane needs on Debian 12 (run as root). Does nothing when
# everything is there already.
set -euo pipefail
packages=(cmake make g++ clang libclang-rt-14-dev clang-tidy cppcheck python3 zip
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          mingw-w64 wine wine64 binutils-mingw-w64-i686
          nsis msitools wixl  # build the installer examples (makensis; wixl is its own package on Debian 12)
          osslsigncode openssl  # sign the release programs (scripts/release/package.sh --sign) and its test's throwaway certificate
          debootstrap)  # makes the chroot of the WoW64 Wine (scripts/windows/wow64.sh)
# Where this kernel runs no 32-bit code, the WoW64 Wine runs inside an emulated machine
# (scripts/windows/machine): QEMU, busybox for its initramfs, kmod for the kernel's module list,
# e2fsprogs for its disk. The kernel itself is unpacked from its package, never installed.
machine_packages=(qemu-system-x86 busybox-static cpio kmod e2fsprogs)

install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}
install_missing "${packages[@]}"
# The probe needs the assembler and linker installed above.
if [ "$(bash "$(dirname "${BASH_SOURCE[0]}")/../windows/run" --how)" = emulated ]; then
  install_missing "${machine_packages[@]}"
fi
