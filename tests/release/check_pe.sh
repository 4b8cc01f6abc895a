#!/usr/bin/env bash
# Checks that a release image starts on 32-bit Windows XP SP2 and later, by reading its headers
# and import table (this machine cannot run 32-bit Windows programs, so reading is all we can do):
#   - a PE32 image for i386 (pei-i386), GUI subsystem, subsystem version 5.01 or lower;
#   - imports only from Windows' own DLLs, by name, each function on the XP SP2 allow-list,
#     and no delay-load imports that would slip past that list;
#   - none of the three WOW64 functions the tool must look up at run time instead.
# With --resources it also checks that the image carries the host dialog template 102 (English,
# United States), the icon group 128 over icons 1 to 9, and one manifest, number 1.
#
#   check_pe.sh [--resources] OBJDUMP IMAGE ALLOWLIST
#
# Every problem is listed, then the script fails if there was any.
set -uo pipefail

resources=0
if [ "${1:-}" = --resources ]; then
  resources=1
  shift
fi
if [ $# -ne 3 ]; then
  echo "usage: $0 [--resources] OBJDUMP IMAGE ALLOWLIST" >&2
  exit 2
fi
objdump=$1
image=$2
allowlist=$3
name=$(basename "$image")

for f in "$image" "$allowlist"; do
  if [ ! -r "$f" ]; then
    echo "FAIL $name: cannot read $f"
    exit 1
  fi
done

problems=0
fail() {
  echo "FAIL $name: $*"
  problems=$((problems + 1))
}

# DLLs that are part of Windows XP itself. Anything else (libgcc_s_dw2-1.dll, libstdc++-6.dll,
# libwinpthread-1.dll, ...) would have to be shipped beside the tool: the build links statically
# so that it never has to be.
system_dlls=" kernel32.dll user32.dll gdi32.dll comctl32.dll advapi32.dll msvcrt.dll shell32.dll
 ole32.dll oleaut32.dll shlwapi.dll version.dll comdlg32.dll winmm.dll ws2_32.dll setupapi.dll "

# Looked up by name at run time, because XP before SP2 (IsWow64Process) or 32-bit XP at all
# (the redirection pair) lacks them: an import would stop the image from loading there.
forbidden=" iswow64process wow64disablewow64fsredirection wow64revertwow64fsredirection "

if ! headers=$("$objdump" -f "$image") || ! private=$("$objdump" -p "$image"); then
  echo "FAIL $name: $objdump cannot read it as an i386 PE image"
  exit 1
fi

# --- Machine and format -------------------------------------------------------------------
grep -q "file format pei-i386\$" <<<"$headers" ||
  fail "not a pei-i386 image: $(grep -o 'file format .*' <<<"$headers")"
grep -q "^architecture: i386," <<<"$headers" ||
  fail "architecture is not i386: $(grep '^architecture' <<<"$headers")"
grep -qE "^Magic[[:space:]]+010b" <<<"$private" ||
  fail "optional header is not PE32: $(grep '^Magic' <<<"$private")"

# --- Subsystem ----------------------------------------------------------------------------
subsystem=$(awk '$1 == "Subsystem" { print $2 }' <<<"$private")
[ "$subsystem" = 00000002 ] || fail "subsystem is '$subsystem', not 00000002 (Windows GUI)"
major=$(awk '$1 == "MajorSubsystemVersion" { print $2 }' <<<"$private")
minor=$(awk '$1 == "MinorSubsystemVersion" { print $2 }' <<<"$private")
if ! [[ "$major" =~ ^[0-9]+$ && "$minor" =~ ^[0-9]+$ ]]; then
  fail "subsystem version not found"
elif [ $((major * 100 + minor)) -gt 501 ]; then
  fail "subsystem version $major.$minor is above 5.01: Windows XP would refuse to load it"
fi

# --- Delay-load imports -------------------------------------------------------------------
delay=$(awk '$1 == "Entry" && $2 == "d" { print $3 " " $4 }' <<<"$private")
[ "$delay" = "00000000 00000000" ] ||
  fail "has a delay-load import directory ($delay); its functions would escape the allow-list"

# --- Imports ------------------------------------------------------------------------------
# objdump lists each DLL as "DLL Name: X", then one line per function: "<tab>vma<tab> hint  name",
# where the name is "<none>" for an import by ordinal.
imports=$(awk '
  /^[[:space:]]*DLL Name: / { dll = tolower($3); print dll " -"; next }
  dll != "" && /^\t[0-9a-f]+\t +[0-9]+  / { print dll " " $3; next }
  /^$/ { dll = "" }
' <<<"$private")
if [ -z "$imports" ]; then
  fail "no imports found: cannot check the import table"
fi

# The allow-list as "dll function" lines, lower-case DLL names.
allowed=$(awk '
  /^[[:space:]]*(#|$)/ { next }
  /^\[.*\]$/ { dll = tolower(substr($0, 2, length($0) - 2)); print dll " -"; next }
  dll != "" { print dll " " $1 }
' "$allowlist")

count=0
while read -r dll fn; do
  if [ "$fn" = - ]; then
    if [[ "$system_dlls" != *" $dll "* ]]; then
      fail "imports from $dll, which is not part of Windows: link it statically"
    elif ! grep -qxF "$dll -" <<<"$allowed"; then
      fail "imports from $dll, which has no section in $(basename "$allowlist"): add the functions XP SP2 exports"
    fi
    continue
  fi
  count=$((count + 1))
  if [ "$fn" = "<none>" ]; then
    fail "imports by ordinal from $dll; only named imports can be checked against XP SP2"
    continue
  fi
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$fn")
  if [[ "$forbidden" == *" $lower "* ]]; then
    fail "imports $fn from $dll; it must only be looked up at run time with GetProcAddress"
  elif ! grep -qxF "$dll $fn" <<<"$allowed"; then
    fail "imports $dll!$fn, which is not on the Windows XP SP2 allow-list"
  fi
done <<<"$imports"

# --- Resources ----------------------------------------------------------------------------
if [ "$resources" = 1 ]; then
  # objdump's resource tree: "Entry: ID:" lines indented two spaces per level (type, name,
  # language). Kept: "type/name/language" for icons (3), dialogs (5), icon groups (14) and
  # manifests (24); other types (the version resource, say) are not this check's business.
  found=$(awk '
    function hex(s,   v, i, c) {
      sub(/^0x/, "", s); sub(/,$/, "", s); v = 0
      for (i = 1; i <= length(s); i++) {
        c = index("0123456789abcdef", tolower(substr(s, i, 1)))
        if (c == 0) return -1
        v = v * 16 + c - 1
      }
      return v
    }
    /The .rsrc Resource Directory/ { on = 1; next }
    on && /Entry: (ID|name):/ {
      match($0, / +/); depth = (RLENGTH - 1) / 2
      id = ($3 == "ID:") ? hex($4) : "named"
      if (depth == 1) type = id
      else if (depth == 2) nm = id
      else if (depth == 3 && (type == 3 || type == 5 || type == 14 || type == 24))
        printf "%s/%s/%x\n", type, nm, id
    }
  ' <<<"$private" | sort -t/ -k1,1n -k2,2n)
  expected=$(printf '3/%d/409\n' 1 2 3 4 5 6 7 8 9; printf '5/102/409\n14/128/409\n24/1/409\n')
  if [ "$found" != "$expected" ]; then
    fail "resources differ from dialog 102, icon group 128 over icons 1-9 and manifest 1:"
    diff <(echo "$expected") <(echo "$found") | sed 's/^/    /'
  fi
fi

if [ "$problems" -ne 0 ]; then
  echo "$name: $problems problem(s)"
  exit 1
fi
printf 'ok %s: pei-i386, GUI subsystem %d.%02d, %d imports all on the XP SP2 list\n' "$name" "$major" "$minor" "$count"
