#!/usr/bin/env bash
# The release images and the zip are reproducible: a second clean build of the same sources, from
# a copy of them in another folder, into a fresh win32 build folder of its own, made later, gives
# the same corvane.exe and corvane-trace.exe byte for byte, and the same zip from
# scripts/release/package.sh. Only the two programs are built the second time.
#
#   reproducible.sh SOURCE BUILD    BUILD: the win32 build folder whose images are compared
#
# Prints the "[ reproducible ]" figure line when everything matches; otherwise, for each file
# that differs, where and how many bytes.
set -uo pipefail
source=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-reproducible.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# The same sources in another folder: the files git tracks or would track, as they are now
# (edits not yet committed included); all of the folder but its builds where it is no checkout.
mkdir -p "$work/src"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source" && git ls-files -co --exclude-standard -z |
    while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done |
    xargs -0 -r cp --parents -t "$work/src") || exit 1
else
  (cd "$source" && tar -c --exclude=./build .) | tar -x -C "$work/src" || exit 1
fi

echo "=== the second build, in $work"
(cd "$work/src" && cmake --preset win32 -B "$work/build" >"$work/configure.log" 2>&1) ||
  { cat "$work/configure.log"; echo "the second configure failed"; exit 1; }
cmake --build "$work/build" --target corvane corvane-trace -j "${CORVANE_JOBS:-2}" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log"; echo "the second build failed"; exit 1; }

for b in first second; do
  dir=$build
  [ "$b" = second ] && dir=$work/build
  bash "$source/scripts/release/package.sh" --from "$dir" --out "$work/zip-$b" >"$work/package-$b.log" 2>&1 ||
    { cat "$work/package-$b.log"; echo "packing the $b build failed"; exit 1; }
done

differ=0
compare() {
  local name=$1 a=$2 b=$3 count
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "$name: missing ($a, $b)"
    differ=1
  elif ! cmp -s "$a" "$b"; then
    count=$(cmp -l "$a" "$b" 2>/dev/null | wc -l)
    echo "$name differs between the two builds: $count bytes, the first at offset $(cmp "$a" "$b" | awk '{ print $5 }' | tr -d ,)"
    cmp -l "$a" "$b" 2>/dev/null | head -5 | sed 's/^/    /'
    differ=1
  fi
}
compare corvane.exe "$build/corvane.exe" "$work/build/corvane.exe"
compare corvane-trace.exe "$build/corvane-trace.exe" "$work/build/corvane-trace.exe"
zips=("$work"/zip-first/*.zip)
compare "the zip" "${zips[0]}" "$work/zip-second/$(basename "${zips[0]}")"

# Where a date is wanted, the zip's, SOURCE_DATE_EPOCH gives it: 2023-11-14 22:13:20 UTC here.
SOURCE_DATE_EPOCH=1700000000 bash "$source/scripts/release/package.sh" --from "$build" --out "$work/zip-dated" \
  >"$work/package-dated.log" 2>&1 || { cat "$work/package-dated.log"; echo "packing with SOURCE_DATE_EPOCH failed"; exit 1; }
dates=$(python3 -c 'import sys, zipfile
print(" ".join(sorted({"%04d-%02d-%02d %02d:%02d:%02d" % i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()})))' \
  "$work"/zip-dated/*.zip) || exit 1
if [ "$dates" != "2023-11-14 22:13:20" ]; then
  echo "with SOURCE_DATE_EPOCH=1700000000 the zip's files are dated $dates, not 2023-11-14 22:13:20"
  differ=1
fi

# And the PE time, when the build is configured with one: the trace viewer, the smaller program,
# built a third time.
(cd "$work/src" && SOURCE_DATE_EPOCH=1700000000 cmake --preset win32 -B "$work/dated" >"$work/dated.log" 2>&1 &&
  cmake --build "$work/dated" --target corvane-trace -j "${CORVANE_JOBS:-2}" >>"$work/dated.log" 2>&1) ||
  { tail -40 "$work/dated.log"; echo "the build with SOURCE_DATE_EPOCH failed"; exit 1; }
stamp=$(TZ=UTC i686-w64-mingw32-objdump -p "$work/dated/corvane-trace.exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
if [ "$(TZ=UTC date -d "$stamp" +%s 2>/dev/null)" != 1700000000 ]; then
  echo "with SOURCE_DATE_EPOCH=1700000000 the PE time is '$stamp', not Tue Nov 14 22:13:20 2023"
  differ=1
fi
[ "$differ" -eq 0 ] || exit 1
echo "[ reproducible ] corvane.exe corvane-trace.exe and the zip byte-identical across two builds"
