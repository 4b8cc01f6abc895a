#!/usr/bin/env bash
# The release package: the 32-bit corvane.exe and corvane-trace.exe, README.txt for
# administrators, LICENSE.txt and SHA256SUMS (the SHA-256 of the other four), in
# build/package/corvane-<version>-win32.zip. The version is the CMake project version, read from
# the header the build generates from it.
#
#   bash scripts/release/package.sh [--sign CERT KEY [--timestamp URL]]
#                                                install what is missing, build the win32
#                                                preset, pack and check the zip
#   bash scripts/release/package.sh --from BUILD --out DIR [--sign CERT KEY [--timestamp URL]]
#                                                pack the images already built in BUILD (a win32
#                                                build folder) into DIR, and check the zip
#   bash scripts/release/package.sh --check ZIP          check a zip only
#
# --sign signs both programs with Authenticode (SHA-256, osslsigncode) before they are summed
# and packed: CERT is the certificate (PEM or DER, the chain after it), KEY its private key;
# CORVANE_SIGN_PASSFILE names a file holding the key's passphrase. --timestamp has a time-stamping
# authority (RFC 3161) countersign, so the signature outlives the certificate. The signed
# programs differ from run to run (the signature does); the unsigned ones and the unsigned zip are
# what the build reproduces.
#
# The zip is the same bytes for the same images and texts: names in a fixed order, every file
# dated SOURCE_DATE_EPOCH (else the last commit's time, else 1980-01-01), mode 0644, no owner or
# extra time fields. CORVANE_PACKAGE_BUILD_DIR builds somewhere other than build/win32;
# CORVANE_JOBS sets the build's parallelism (2 by default). The check fails unless the zip holds
# exactly the five files, at its top level, SHA256SUMS matches the other four, the programs are
# 32-bit Windows images that Windows XP SP2 loads (the release images' own check,
# tests/release/check_pe.sh) and both text files have Windows line ends throughout (Notepad on
# Windows XP shows bare line feeds as one long line).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

PROGRAMS=(corvane.exe corvane-trace.exe)
SUMMED=("${PROGRAMS[@]}" README.txt LICENSE.txt)
FILES=("${SUMMED[@]}" SHA256SUMS)

fail() {
  echo "FAIL $*" >&2
  exit 1
}

# Staging and unpacking happen here; gone on every way out.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The release images' own check (tests/release/check_pe.sh): a 32-bit (i386) Windows GUI image
# that loads on Windows XP SP2, its imports all on the XP list. Quiet when it passes; what it
# found wrong when it fails. The objdump that reads the image is binutils-mingw-w64-i686's.
objdump=i686-w64-mingw32-objdump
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

# What SHA256SUMS in FOLDER says wrong of the files beside it, one line each; nothing when every
# summed file has exactly one line and matches it, and no line names anything else.
sum_problems() {
  local dir=$1 f want got lines sums
  [ -s "$dir/SHA256SUMS" ] || return 0  # reported as empty or missing already
  # Line ends as sha256sum writes them, or as a Windows editor left them.
  sums=$(tr -d '\r' <"$dir/SHA256SUMS")
  for f in "${SUMMED[@]}"; do
    # "HASH  NAME", or "HASH *NAME" as sha256sum writes it in binary mode.
    lines=$(awk -v f="$f" '$2 == f || $2 == "*" f' <<<"$sums")
    want=$(awk '{ print $1 }' <<<"$lines")
    if [ -z "$lines" ]; then
      echo "SHA256SUMS has no line for $f"
    elif [ "$(wc -l <<<"$lines")" -ne 1 ]; then
      echo "SHA256SUMS has more than one line for $f"
    elif [ -f "$dir/$f" ]; then
      got=$(sha256sum <"$dir/$f" | awk '{ print $1 }')
      [ "$want" = "$got" ] || echo "$f does not match SHA256SUMS (it has $got, the sum says $want)"
    fi
  done
  awk 'NF { n = $2; sub(/^\*/, "", n); print (n == "" ? "(no name)" : n) }' <<<"$sums" | while read -r f; do
    [[ " ${SUMMED[*]} " == *" $f "* ]] || echo "SHA256SUMS has a line for $f, which is not one of the summed files"
  done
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
    elif [[ "$f" == *.txt ]] && ! crlf_throughout "$unpacked/$f"; then
      problems+=("$f has lines that do not end in CR LF")
    fi
  done
  mapfile -t -O "${#problems[@]}" problems < <(sum_problems "$unpacked")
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

# The package's date: SOURCE_DATE_EPOCH when set, else the last commit's time, so two builds of
# one commit date it alike; 1980-01-01 without either, and never before it (a zip cannot hold an
# earlier time).
package_epoch() {
  local epoch=${SOURCE_DATE_EPOCH:-}
  if [ -n "$epoch" ]; then
    [[ "$epoch" =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is not a count of seconds: '$epoch'"
  else
    epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || epoch=
    [[ "$epoch" =~ ^[0-9]+$ ]] || epoch=0
  fi
  [ "$epoch" -ge 315532800 ] || epoch=315532800
  echo "$epoch"
}

# sign_image FILE: signs FILE in place with the certificate and key of --sign, and checks the
# signature it made before the file is summed and packed.
sign_image() {
  local file=$1 signed=$1.signed args=() out
  args=(sign -certs "$sign_cert" -key "$sign_key" -h sha256 -n "Corvane ${file##*/}")
  if [ -n "${CORVANE_SIGN_PASSFILE:-}" ]; then args+=(-readpass "$CORVANE_SIGN_PASSFILE"); fi
  if [ -n "$sign_timestamp" ]; then args+=(-ts "$sign_timestamp"); fi
  rm -f "$signed"
  out=$(osslsigncode "${args[@]}" -in "$file" -out "$signed" 2>&1) ||
    fail "${file##*/}: osslsigncode could not sign it:"$'\n'"$(sed 's/^/    /' <<<"$out")"
  # The signature over the image's bytes must hold; whether the certificate chains to a root
  # Windows trusts is for Windows to say, so the certificate itself is the anchor here.
  out=$(osslsigncode verify -CAfile "$sign_cert" -in "$signed" 2>&1) ||
    fail "${file##*/}: the signature just made does not verify:"$'\n'"$(sed 's/^/    /' <<<"$out")"
  mv "$signed" "$file"
  echo "signed ${file##*/} (Authenticode, SHA-256)"
}

pack() {
  local build=$1 out=$2 version zip f epoch
  version=$(build_version "$build")
  for f in "${PROGRAMS[@]}"; do
    [ -f "$build/$f" ] || fail "$build/$f is missing: build the win32 preset first"
  done
  [ -f "$root/docs/README.txt" ] || fail "$root/docs/README.txt is missing"
  [ -f "$root/LICENSE" ] || fail "$root/LICENSE is missing"
  epoch=$(package_epoch)

  local stage=$scratch/stage
  rm -rf "$stage"
  mkdir -p "$stage"
  for f in "${PROGRAMS[@]}"; do cp "$build/$f" "$stage/"; done
  # Windows line ends whatever the checkout did to them.
  sed 's/\r$//; s/$/\r/' "$root/docs/README.txt" >"$stage/README.txt"
  sed 's/\r$//; s/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
  if [ -n "$sign_cert" ]; then
    for f in "${PROGRAMS[@]}"; do sign_image "$stage/$f"; done
  fi
  # Summed after signing: the sums are of the bytes the zip carries.
  (cd "$stage" && sha256sum "${SUMMED[@]}" >SHA256SUMS)

  # Everything the zip records of a file besides its bytes, fixed: the order of FILES, one mode,
  # one date (zip keeps local time, so the time zone is fixed too), no owner or extra time fields.
  for f in "${FILES[@]}"; do
    chmod 0644 "$stage/$f"
    touch -d "@$epoch" "$stage/$f"
  done
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  zip="$out/corvane-$version-win32.zip"
  # Written beside its final name and moved there, so an interrupted run leaves no half a zip
  # under the name an installer would pick up.
  rm -f "$zip" "$zip.part"
  (cd "$stage" && TZ=UTC zip -q -X -D "$zip.part" "${FILES[@]}")
  mv "$zip.part" "$zip"
  check_zip "$zip"
}

# Sourced (the release tests sign a program of their own with sign_image), only the functions.
if [ "${BASH_SOURCE[0]}" != "$0" ]; then return 0; fi

usage="usage: $0 [--from BUILD --out DIR] [--sign CERT KEY [--timestamp URL]] | --check ZIP"
from= out= sign_cert= sign_key= sign_timestamp=
if [ "${1:-}" = --check ]; then
  [ $# -eq 2 ] || fail "$usage"
  check_zip "$2"
  exit 0
fi
while [ $# -gt 0 ]; do
  case "$1" in
    --from)
      [ $# -ge 4 ] && [ "$3" = --out ] || fail "$usage"
      from=$2 out=$4
      shift 4
      ;;
    --sign)
      [ $# -ge 3 ] || fail "$usage"
      sign_cert=$2 sign_key=$3
      shift 3
      ;;
    --timestamp)
      [ $# -ge 2 ] || fail "$usage"
      sign_timestamp=$2
      shift 2
      ;;
    *) fail "$usage" ;;
  esac
done
if [ -n "$sign_timestamp" ] && [ -z "$sign_cert" ]; then fail "--timestamp goes with --sign: $usage"; fi
if [ -n "$sign_cert" ]; then
  command -v osslsigncode >/dev/null || fail "--sign needs osslsigncode (scripts/setup/install-deps.sh)"
  for f in "$sign_cert" "$sign_key"; do [ -f "$f" ] && [ -r "$f" ] || fail "--sign: cannot read $f"; done
  # Full paths: signing runs from the staging folder's files, not from here.
  sign_cert=$(cd "$(dirname "$sign_cert")" && pwd)/$(basename "$sign_cert")
  sign_key=$(cd "$(dirname "$sign_key")" && pwd)/$(basename "$sign_key")
fi

if [ -n "$from" ]; then
  pack "$from" "$out"
else
  cd "$root"
  bash scripts/setup/install-deps.sh
  build=${CORVANE_PACKAGE_BUILD_DIR:-$root/build/win32}
  jobs=${CORVANE_JOBS:-2}
  echo "=== win32: configure and build in $build"
  cmake --preset win32 -B "$build"
  cmake --build "$build" -j "$jobs"
  echo "=== package"
  pack "$build" "$root/build/package"
fi
