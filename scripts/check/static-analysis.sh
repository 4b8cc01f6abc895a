#!/usr/bin/env bash
# Static analysis of src/, winsim/ and tools/: the layering of src/ (scripts/check/layers.sh),
# clang-tidy (checks in .clang-tidy) and cppcheck. Prints every finding, then "layers: N findings", "clang-tidy: N
# findings" and "cppcheck: N findings"; exits non-zero when any count is not zero or a tool could
# not run.
#
#   scripts/check/static-analysis.sh [BUILD_DIR]
#
# BUILD_DIR is a native build (default build/native) with compile_commands.json in it: the
# native code is analysed exactly as it is compiled there, against winsim. The Windows-only
# files (tools/, and src/app/winmain.cpp, the entry point) are analysed as the x86_64 MinGW
# build sees them, against MinGW's own <windows.h>.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/native}" 2>/dev/null && pwd) || { echo "static-analysis: no build folder ${1:-build/native}"; exit 2; }
jobs=${CORVANE_JOBS:-2}
db="$build/compile_commands.json"
if [ ! -f "$db" ]; then
  echo "static-analysis: $db is missing (configure with the native preset, which exports it)"
  exit 2
fi
for tool in clang-tidy cppcheck python3 x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "static-analysis: $tool is not installed (scripts/setup/install-deps.sh)"; exit 2; }
done

# The layers: each room of src/ includes only from the rooms below it (scripts/check/layers.sh
# holds the order).
layer_output=$(bash "$root/scripts/check/layers.sh" "$root")
layer_rc=$?
printf '%s\n' "$layer_output"
layer_count=$(sed -nE 's/^layers: ([0-9]+) findings$/\1/p' <<<"$layer_output")
# A check that could not run counts as a finding, never as a clean tree.
if [ "$layer_rc" -ne 0 ] && [ "${layer_count:-0}" -eq 0 ]; then layer_count=1; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s)

# The native sources of src/ and winsim/, and a compile database of only those for cppcheck
# (tests, fuzzers and benchmarks are not analysed here).
python3 - "$db" "$root" "$work/native.json" >"$work/native.list" <<'EOF'
import json, os, sys
db, root, out = sys.argv[1], sys.argv[2], sys.argv[3]
keep = [e for e in json.load(open(db))
        if os.path.relpath(os.path.join(e["directory"], e["file"]), root).split(os.sep)[0] in ("src", "winsim")]
json.dump(keep, open(out, "w"))
for e in keep:
    print(os.path.join(e["directory"], e["file"]))
EOF
if [ ! -s "$work/native.list" ]; then
  echo "static-analysis: no src/ or winsim/ sources in $db"
  exit 2
fi

# The Windows-only sources, and the flags that give clang MinGW's headers for them.
windows_files=("$root/src/app/winmain.cpp")
while IFS= read -r f; do windows_files+=("$f"); done < <(find "$root/tools" -name '*.cpp' | sort)
gcc_include=$(x86_64-w64-mingw32-g++-posix -print-file-name=include)
mingw_flags=(--target=x86_64-w64-mingw32 --sysroot=/usr/x86_64-w64-mingw32 -nostdinc++
             -isystem "$gcc_include/c++" -isystem "$gcc_include/c++/x86_64-w64-mingw32"
             -isystem /usr/x86_64-w64-mingw32/include -std=c++17 -Wall -Wextra -I"$root/src")

# A finding is a diagnostic line with a check name; a header's finding comes once per file that
# includes it, so each is counted once.
findings() { grep -hE '^[^ ].*:[0-9]+:[0-9]+: (warning|error|style|performance|portability): .*\[[^]]+\]$' "$@" | sort -u; }

# clang-tidy, two files at a time, one file per run (clang-tidy 14's va_list checker reports a
# false "uninitialized va_list" in trace.cpp when several files share one run); each file's
# output goes to its own log so lines never mix.
tidy_failed=0
export build work
nl -nln -w1 -s' ' "$work/native.list" |
  xargs -P "$jobs" -L1 bash -c 'clang-tidy --quiet -p "$build" "$1" >"$work/tidy.$0.log" 2>&1 || echo "$1" >>"$work/tidy.failed"'
i=0
for f in "${windows_files[@]}"; do
  i=$((i + 1))
  clang-tidy --quiet "$f" -- "${mingw_flags[@]}" >"$work/tidy.win$i.log" 2>&1 || echo "$f" >>"$work/tidy.failed" &
  if (( i % jobs == 0 )); then wait; fi
done
wait
findings "$work"/tidy.*.log >"$work/tidy.findings"
tidy_count=$(wc -l <"$work/tidy.findings")
if [ -s "$work/tidy.failed" ]; then
  # A file clang-tidy could not compile shows its errors among the findings; with none, show all.
  if [ "$tidy_count" -eq 0 ]; then cat "$work"/tidy.*.log; fi
  echo "clang-tidy failed on: $(tr '\n' ' ' <"$work/tidy.failed")"
  tidy_failed=1
fi
sed "s|$root/||" "$work/tidy.findings"
echo "clang-tidy: $tidy_count findings"

# cppcheck: warnings, style, performance and portability. Ids left out, and why:
cppcheck_common=(--enable=warning,style,performance,portability --inline-suppr --quiet
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]'
  # Win32's handle constants (INVALID_HANDLE_VALUE, HKEY_LOCAL_MACHINE) are C casts by definition.
  --suppress=cstyleCast
  # Win32 signatures fix their parameter types; a handle or buffer cannot become const there.
  --suppress=constParameter
  # A plain loop over a small table reads as well as an algorithm call.
  --suppress=useStlAlgorithm
  # Members read through map iterators (handle tables) are taken for unused: all are read.
  --suppress=unusedStructMember)
cppcheck_rc=0
cppcheck "${cppcheck_common[@]}" -j "$jobs" --project="$work/native.json" >"$work/cppcheck.native.log" 2>&1 || cppcheck_rc=1
# The Windows build of src/ as well as the Windows-only files: with its windows library cppcheck
# knows what the Win32 calls hand out and take (it needs no <windows.h> for that), which the
# native pass over winsim cannot tell it.
mapfile -t windows_sources < <(find "$root/src" -name '*.cpp' ! -path "$root/src/app/winmain.cpp" | sort)
cppcheck "${cppcheck_common[@]}" --std=c++17 --language=c++ --library=windows --platform=win64 -D_WIN32 -DWIN32 \
  -I"$root/src" "${windows_sources[@]}" "${windows_files[@]}" >"$work/cppcheck.win.log" 2>&1 || cppcheck_rc=1
findings "$work"/cppcheck.*.log >"$work/cppcheck.findings"
cppcheck_count=$(wc -l <"$work/cppcheck.findings")
if [ "$cppcheck_rc" -ne 0 ]; then
  cat "$work"/cppcheck.*.log
  echo "cppcheck failed to run"
fi
sed "s|$root/||" "$work/cppcheck.findings"
echo "cppcheck: $cppcheck_count findings"

echo "static analysis: $(wc -l <"$work/native.list") native and ${#windows_files[@]} Windows files in $(( $(date +%s) - start )) s"
[ "$layer_count" -eq 0 ] && [ "$tidy_count" -eq 0 ] && [ "$tidy_failed" -eq 0 ] && [ "$cppcheck_count" -eq 0 ] && [ "$cppcheck_rc" -eq 0 ]
