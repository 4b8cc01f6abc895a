#!/usr/bin/env bash
# Installs what building and testing Corvane needs on Debian 12 (run as root). Does nothing when
# everything is there already.
set -euo pipefail
packages=(cmake make g++ clang libclang-rt-14-dev clang-tidy cppcheck python3 zip
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          mingw-w64 wine wine64 binutils-mingw-w64-i686
          nsis msitools wixl  # build the installer examples (makensis; wixl is its own package on Debian 12)
          debootstrap)  # makes the chroot of the WoW64 Wine (scripts/wow64-env.sh)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
