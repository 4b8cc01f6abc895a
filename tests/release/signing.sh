#!/usr/bin/env bash
# The signed package, with a throwaway certificate made here (never kept): scripts/release/package.sh
# --sign gives programs whose Authenticode signature (SHA-256) osslsigncode verifies and names that
# certificate; the signed images still pass the XP image check, and a signed image still loads
# and runs under Wine; a byte changed after signing fails the verification, and a zip whose file
# no longer matches its SHA256SUMS fails the package check.
#
#   signing.sh SOURCE BUILD WORK    BUILD: a win32 build folder; WORK: a scratch folder
set -uo pipefail
source=$1 build=$2 work=$3
package=$source/scripts/release/package.sh
objdump=i686-w64-mingw32-objdump
rm -rf "$work" && mkdir -p "$work" || exit 1
failed=0
bad() {
  echo "FAIL $*"
  failed=1
}

# A self-signed code-signing certificate, its subject unique to this run.
subject="Corvane Test Signer $$-$RANDOM"
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj "/CN=$subject" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
  { cat "$work/openssl.log"; echo "openssl could not make the test certificate"; exit 1; }
serial=$(openssl x509 -in "$work/cert.pem" -noout -serial | sed 's/^serial=//' | tr 'A-F' 'a-f')

bash "$package" --from "$build" --out "$work/signed" --sign "$work/cert.pem" "$work/key.pem" ||
  { echo "packing with --sign failed"; exit 1; }
zip=$(ls "$work"/signed/corvane-*-win32.zip) || exit 1
mkdir -p "$work/x" && (cd "$work/x" && cmake -E tar xf "$zip") || exit 1

# verified FILE: osslsigncode's verdict on FILE's signature, the test certificate the only anchor.
verified() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1; }

for f in corvane.exe corvane-trace.exe; do
  if ! out=$(verified "$work/x/$f"); then
    bad "$f: the signature does not verify:"$'\n'"$out"
    continue
  fi
  grep -q "Subject: .*CN *= *$subject" <<<"$out" || bad "$f: the signer is not the test certificate ($subject):"$'\n'"$out"
  grep -qi "Serial *: *$serial" <<<"$out" || bad "$f: the signer's serial is not $serial"
  grep -qi "Message digest algorithm *: *SHA256" <<<"$out" || bad "$f: not a SHA-256 signature"
  # Signed, the image is what it was to Windows XP: its headers and imports unchanged.
  pe=$(bash "$source/tests/release/check_pe.sh" "$objdump" "$work/x/$f" "$source/tests/release/xp_sp2_imports.txt" 2>&1) ||
    bad "$f: signed, it fails the XP image check:"$'\n'"$pe"
  # One byte changed after signing, in the DOS stub and in the code: both are covered.
  for at in 80 1100; do
    cp "$work/x/$f" "$work/tampered.exe"
    byte=$(od -An -tu1 -j "$at" -N 1 "$work/tampered.exe" | tr -d ' ')
    printf "\\x$(printf %02x $((byte ^ 1)))" | dd of="$work/tampered.exe" bs=1 seek="$at" conv=notrunc status=none
    cmp -s "$work/x/$f" "$work/tampered.exe" && bad "$f: the byte at $at was not changed"
    if out=$(verified "$work/tampered.exe"); then bad "$f with the byte at $at changed still verifies:"$'\n'"$out"; fi
  done
done

# A signed image still loads and runs: Wine (wine64 here, where no 32-bit code runs) starts a
# 64-bit program signed by the same code as the package's programs.
printf '#include <stdio.h>\nint main(void) { puts("signed program ran"); return 7; }\n' >"$work/hello.c"
x86_64-w64-mingw32-gcc -O1 -s -o "$work/hello.exe" "$work/hello.c" || { bad "cannot build the 64-bit program"; }
if [ -f "$work/hello.exe" ]; then
  (
    source "$package"
    sign_cert=$work/cert.pem sign_key=$work/key.pem sign_timestamp=
    sign_image "$work/hello.exe"
  ) || bad "the 64-bit program could not be signed"
  verified "$work/hello.exe" >/dev/null || bad "the signed 64-bit program does not verify"
  out=$(cd "$work" && CORVANE_WINE=wine64 CORVANE_WINEPREFIX=$build/tests/release/wine64-prefix \
    timeout 300 bash "$source/scripts/windows/run" "$work/hello.exe" 2>&1)
  rc=$?
  if [ "$rc" -ne 7 ] || ! grep -q "signed program ran" <<<"$out"; then
    bad "the signed 64-bit program did not run under Wine (status $rc):"$'\n'"$out"
  fi
fi

# The package check: the signed zip as it was passes; with one file changed and packed again,
# or with a line of SHA256SUMS gone, it fails and names the file.
repack() {  # repack CASE: zips $work/CASE (the unpacked signed files, changed by the caller)
  (cd "$work/$1" && cmake -E tar cf "../$1/$(basename "$zip")" --format=zip $(ls -A)) && echo "$work/$1/$(basename "$zip")"
}
out=$(bash "$package" --check "$zip" 2>&1) || bad "the signed zip fails the package check:"$'\n'"$out"
rm -rf "$work/changed" && cp -r "$work/x" "$work/changed" && printf 'x\r\n' >>"$work/changed/README.txt"
changed=$(repack changed) || exit 1
out=$(bash "$package" --check "$changed" 2>&1) && bad "a changed README.txt passes the package check"
grep -q "README.txt does not match SHA256SUMS" <<<"$out" || bad "the check did not name README.txt:"$'\n'"$out"
rm -rf "$work/unsummed" && cp -r "$work/x" "$work/unsummed" && sed -i '/corvane-trace.exe/d' "$work/unsummed/SHA256SUMS"
unsummed=$(repack unsummed) || exit 1
out=$(bash "$package" --check "$unsummed" 2>&1) && bad "a SHA256SUMS without corvane-trace.exe passes the package check"
grep -q "SHA256SUMS has no line for corvane-trace.exe" <<<"$out" || bad "the check did not name the missing line:"$'\n'"$out"

[ "$failed" -eq 0 ] || exit 1
echo "[ signed ] corvane.exe corvane-trace.exe verify with osslsigncode and name the test certificate; changed bytes fail"
