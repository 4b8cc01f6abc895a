#!/usr/bin/env bash
# The release package: the 32-bit corvane.exe and corvane-trace.exe, README.txt for
# administrators and LICENSE.txt, in build/package/corvane-<version>-win32.zip. The version is
# the CMake project version, read from the header the build generates from it.
#
#   bash scripts/package.sh                      install what is missing, build the win32
#                                                preset, pack and check the zip
#   bash scripts/package.sh --from BUILD --out DIR
#                                                pack the images already built in BUILD (a win32
#                                                build folder) into DIR, and check the zip
#   bash scripts/package.sh --check ZIP          check a zip only
#
# CORVANE_PACKAGE_BUILD_DIR builds somewhere other than build/win32; CORVANE_JOBS sets the
# build's parallelism (2 by default). The check fails unless the zip holds exactly the four
# files, at its top level, the programs are 32-bit Windows images that Windows XP SP2 loads (the
# release images' own check, tests/release/check_pe.sh) and both text files have
# Windows line ends throughout (Notepad on Windows XP shows bare line feeds as one long line).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

FILES=(corvane.exe corvane-trace.exe README.txt LICENSE.txt)

fail() {
  echo "FAIL $*" >&2
  exit 1
}

# Staging and unpacking happen here; gone on every way out.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The release images' own check (tests/release/check_pe.sh): a 32-bit (i386) Windows GUI image
# that loads on Windows XP SP2, its imports all on the XP list. Quiet when it passes; what it
# found wrong when it fails. CORVANE_OBJDUMP names the objdump that reads the image.
objdump=${CORVANE_OBJDUMP:-i686-w64-mingw32-objdump}
pe_problems() {
  local out
  out=$(bash "$root/tests/release/check_pe.sh" "$objdump" "$1" "$root/tests/release/xp_sp2_imports.txt" 2>&1) ||
    printf '%s\n' "$out"
}

# True when every line of the file ends in CR LF, the last one included.
crlf_throughout() {
  local file=$1 lf crlf
  lf=$(tr -cd '\n' <"$file" | wc -c)
  crlf=$(grep -c $'\r$' "$file" || true)
  [ "$lf" -gt 0 ] && [ "$lf" -eq "$crlf" ] && [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ]
}

check_zip() {
  local zip=$1 name listing expected f
  name=$(basename "$zip")
  [[ "$name" =~ ^corvane-[0-9]+(\.[0-9]+){1,3}-win32\.zip$ ]] || fail "$name: not named corvane-<version>-win32.zip"
  [ -f "$zip" ] || fail "$name: no such file"
  listing=$(cmake -E tar tf "$zip" 2>&1) || fail "$name: not a readable zip: $listing"
  expected=$(printf '%s\n' "${FILES[@]}" | LC_ALL=C sort)
  if [ "$(LC_ALL=C sort <<<"$listing")" != "$expected" ]; then
    echo "FAIL $name: holds other files than ${FILES[*]}:" >&2
    diff <(echo "$expected") <(LC_ALL=C sort <<<"$listing") | sed 's/^/    /' >&2
    exit 1
  fi

  local unpacked=$scratch/unpacked problems=() pe
  rm -rf "$unpacked"
  mkdir -p "$unpacked"
  # The zip's full path, taken before moving into the unpacking folder: a relative one given on
  # the command line would be looked for there.
  zip=$(cd "$(dirname "$zip")" && pwd)/$name
  (cd "$unpacked" && cmake -E tar xf "$zip") || fail "$name: cannot be unpacked"
  for f in "${FILES[@]}"; do
    if [ ! -s "$unpacked/$f" ]; then
      problems+=("$f is empty")
    elif [[ "$f" == *.exe ]]; then
      pe=$(pe_problems "$unpacked/$f")
      if [ -n "$pe" ]; then problems+=("$f is not a 32-bit (i386) Windows image that Windows XP SP2 loads:"$'\n'"$(sed 's/^/    /' <<<"$pe")"); fi
    elif ! crlf_throughout "$unpacked/$f"; then
      problems+=("$f has lines that do not end in CR LF")
    fi
  done
  if [ ${#problems[@]} -gt 0 ]; then
    for f in "${problems[@]}"; do echo "FAIL $name: $f" >&2; done
    exit 1
  fi
  echo "ok $name: ${FILES[*]}"
}

# The project version as the build generated it from CMakeLists.txt.
build_version() {
  local header=$1/generated/corvane_version.h version
  [ -f "$header" ] || fail "$header is missing: configure $1 first"
  version=$(sed -n 's/^#define CORVANE_VERSION_TEXT "\(.*\)"$/\1/p' "$header")
  [[ "$version" =~ ^[0-9]+(\.[0-9]+){1,3}$ ]] || fail "$header: no usable CORVANE_VERSION_TEXT ('$version')"
  echo "$version"
}

pack() {
  local build=$1 out=$2 version zip f
  version=$(build_version "$build")
  for f in corvane.exe corvane-trace.exe; do
    [ -f "$build/$f" ] || fail "$build/$f is missing: build the win32 preset first"
  done
  [ -f "$root/docs/README.txt" ] || fail "$root/docs/README.txt is missing"
  [ -f "$root/LICENSE" ] || fail "$root/LICENSE is missing"

  local stage=$scratch/stage
  rm -rf "$stage"
  mkdir -p "$stage"
  cp "$build/corvane.exe" "$build/corvane-trace.exe" "$stage/"
  # Windows line ends whatever the checkout did to them.
  sed 's/\r$//; s/$/\r/' "$root/docs/README.txt" >"$stage/README.txt"
  sed 's/\r$//; s/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"

  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  zip="$out/corvane-$version-win32.zip"
  # Written beside its final name and moved there, so an interrupted run leaves no half a zip
  # under the name an installer would pick up.
  rm -f "$zip" "$zip.part"
  (cd "$stage" && cmake -E tar cf "$zip.part" --format=zip "${FILES[@]}")
  mv "$zip.part" "$zip"
  check_zip "$zip"
}

case "${1:-}" in
  --check)
    [ $# -eq 2 ] || fail "usage: $0 --check ZIP"
    check_zip "$2"
    ;;
  --from)
    [ $# -eq 4 ] && [ "$3" = --out ] || fail "usage: $0 --from BUILD --out DIR"
    pack "$2" "$4"
    ;;
  "")
    cd "$root"
    bash scripts/install-deps.sh
    build=${CORVANE_PACKAGE_BUILD_DIR:-$root/build/win32}
    jobs=${CORVANE_JOBS:-2}
    echo "=== win32: configure and build in $build"
    cmake --preset win32 -B "$build"
    cmake --build "$build" -j "$jobs"
    echo "=== package"
    pack "$build" "$root/build/package"
    ;;
  *)
    fail "usage: $0 [--from BUILD --out DIR | --check ZIP]"
    ;;
esac
