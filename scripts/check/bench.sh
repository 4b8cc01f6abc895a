#!/usr/bin/env bash
# Runs the benchmarks and prints their figures, and writes them with the date and the commit into
# the "Last run" section of docs/performance.md (unless --no-doc), so that page always shows what
# the code it names measured:
#   - a description of this machine;
#   - the heap allocations of whole runs on winsim (native build, bench/heap);
#   - the Windows benchmark under wine64 in a prefix of its own, DIR/bench-prefix (bench/win);
#   - the size of the release corvane.exe.
#
#   scripts/check/bench.sh                 build what is missing in build/{native,win64,win32}, run all
#   scripts/check/bench.sh --no-build      run what is already built
#   scripts/check/bench.sh --smoke --win64-dir DIR
#                                    the Windows benchmark only, tiny sizes, nothing built: what the
#                                    test command runs so that the benchmark cannot rot
#   scripts/check/bench.sh --check-page    nothing run: fails when the commit docs/performance.md names has
#                                    a src/ other than HEAD's, so the page's figures are not of this
#                                    code (the test command runs it)
# Other options: --native-dir DIR, --win32-dir DIR, --no-doc; anything after "--" goes to corvane_bench.exe
# (e.g. -- --only lookup --sizes 10,100).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

page=$root/docs/performance.md
# The line the last run wrote: "Written by `scripts/check/bench.sh` on <date> from commit <commit>;".
page_commit() {
  grep -m1 -E '^Written by `scripts/check/bench.sh` on .* from commit ' "$page" | sed -E 's/.* from commit (.*);$/\1/'
}

# The page's figures are of this code when the commit it names has the same src/ as HEAD.
check_page_commit() {
  local commit refresh="run scripts/check/bench.sh and commit docs/performance.md"
  commit=$(page_commit)
  if [ -z "$commit" ]; then
    echo "docs/performance.md names no commit its figures were measured at; $refresh" >&2
    return 1
  fi
  if ! git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    echo "not a git checkout: cannot tell whether docs/performance.md (commit $commit) is of this code"
    return 77
  fi
  case $commit in
    *" "*)
      echo "docs/performance.md was measured at \"$commit\": which code that was is not known; $refresh" >&2
      return 1 ;;
  esac
  if ! git -C "$root" cat-file -e "$commit^{commit}" 2>/dev/null; then
    echo "docs/performance.md was measured at commit $commit, which this clone does not have; $refresh" >&2
    return 1
  fi
  if ! git -C "$root" diff --quiet "$commit" HEAD -- src/; then
    echo "docs/performance.md was measured at commit $commit, whose src/ differs from HEAD's:" >&2
    git -C "$root" diff --stat "$commit" HEAD -- src/ | sed 's/^/  /' >&2
    echo "its figures are not of this code; $refresh" >&2
    return 1
  fi
  echo "docs/performance.md: measured at commit $commit, whose src/ is HEAD's"
}

source "$root/scripts/windows/wine.sh"

smoke=0
check_page=0
build=1
doc=1
native_dir=$root/build/native
win64_dir=$root/build/win64
win32_dir=$root/build/win32
bench_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --smoke) smoke=1; build=0 ;;
    --check-page) check_page=1 ;;
    --no-build) build=0 ;;
    --no-doc) doc=0 ;;
    --native-dir) native_dir=$2; shift ;;
    --win64-dir) win64_dir=$2; shift ;;
    --win32-dir) win32_dir=$2; shift ;;
    --) shift; bench_args=("$@"); break ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [ "$check_page" -eq 1 ]; then
  check_page_commit
  exit $?
fi
# wineserver insists on absolute prefix paths.
abs() { mkdir -p "$1" && (cd "$1" && pwd); }
native_dir=$(abs "$native_dir")
win64_dir=$(abs "$win64_dir")
win32_dir=$(abs "$win32_dir")
jobs=${CORVANE_JOBS:-2}

build_preset() {  # preset dir target...
  local preset=$1 dir=$2
  shift 2
  [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset" -B "$dir" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$@" >/dev/null
}

run_windows_bench() {
  local exe=$win64_dir/bench/corvane_bench.exe
  if [ ! -f "$exe" ]; then
    echo "bench.sh: $exe is not built" >&2
    return 1
  fi
  local prefix=$win64_dir/bench-prefix
  corvane_wine_prefix "$prefix"
  # Every Wine process of the run, wineserver included, on one CPU: a registry call is a round
  # trip to wineserver, and across the two virtual CPUs of this kind of machine its wake-up
  # latency swings between about 4 and 90 us for seconds at a time; on one CPU it is a steady
  # pair of context switches. The prefix's wineserver must therefore be started by the pinned
  # run, so any earlier one is waited out first.
  local pin=()
  if command -v taskset >/dev/null; then
    pin=(taskset -c "${CORVANE_BENCH_CPU:-$(($(nproc) - 1))}")
  fi
  WINEPREFIX="$prefix" "$WINESERVER" -w || true
  echo "Wine processes pinned with: ${pin[*]:-(nothing: taskset not found)}"
  local rc=0
  # The C runtime writes CR LF; with pipefail the pipeline keeps the benchmark's own status.
  (cd "$win64_dir/bench" && WINEPREFIX="$prefix" "${pin[@]}" "$WINE64" "$exe" "$@") | tr -d '\r' || rc=$?
  WINEPREFIX="$prefix" "$WINESERVER" -w || true
  return "$rc"
}

if [ "$smoke" -eq 1 ]; then
  run_windows_bench --smoke "${bench_args[@]}"
  exit $?
fi

if [ "$build" -eq 1 ]; then
  echo "Building (native, win64, win32) ..."
  build_preset native "$native_dir" heap_bench
  build_preset win64 "$win64_dir" corvane_bench
  build_preset win32 "$win32_dir" corvane
fi

# Everything from here on is also kept for the page.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
exec 3>&1 > >(tee "$out") 2>&1

commit=$(git -C "$root" rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
# Only what the figures are of counts: the tool, the benchmarks and the simulated Windows they run on.
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no -- src bench winsim 2>/dev/null)" ]; then
  commit="$commit with uncommitted changes"
fi
echo "Date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Commit:  $commit"
echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), \
$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo) memory, $("$WINE64" --version), \
$(uname -sr)"
echo "Load:    $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min)"
echo

status=0
if [ -x "$native_dir/bench/heap_bench" ]; then
  "$native_dir/bench/heap_bench" || status=1
else
  echo "heap_bench is not built in $native_dir" >&2
  status=1
fi
echo

exe=$win32_dir/corvane.exe
if [ -f "$exe" ]; then
  size=$(stat -c %s "$exe")
  verdict=MISSED
  [ "$size" -le 204800 ] && verdict=met
  awk -v s="$size" -v v="$verdict" 'BEGIN { printf "Release corvane.exe: %d bytes = %.1f KiB (target <= 200 KiB: %s)\n", s, s / 1024, v }'
  # What the image holds besides code and data: the symbols and the debug sections that the
  # static runtime libraries bring along. A stripped copy shows the size without them.
  if command -v i686-w64-mingw32-strip >/dev/null; then
    stripped=$(mktemp)
    i686-w64-mingw32-strip -o "$stripped" "$exe"
    awk -v s="$(stat -c %s "$stripped")" 'BEGIN { printf "  the same image stripped:  %d bytes = %.1f KiB\n", s, s / 1024 }'
    rm -f "$stripped"
  fi
  echo
else
  echo "no release image at $exe" >&2
  status=1
fi

echo "Windows benchmark under $("$WINE64" --version), prefix $win64_dir/bench-prefix"
run_windows_bench "${bench_args[@]}" || status=1

# Back to the terminal alone, and wait for tee to have written everything.
exec 1>&3 2>&1 3>&-
sleep 0.2
if [ "$doc" -eq 1 ]; then
  begin='<!-- scripts/check/bench.sh writes what follows, up to the end mark; edits there are lost -->'
  end='<!-- end of what scripts/check/bench.sh writes -->'
  if ! grep -qxF "$begin" "$page" || ! grep -qxF "$end" "$page"; then
    echo "bench.sh: $page has no marks for the last run; not written" >&2
    exit 1
  fi
  section=$(mktemp)
  {
    echo "$begin"
    echo
    echo "Written by \`scripts/check/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC') from commit $commit;"
    echo "benchmark exit status $status (0: every operation did its work and every target was checked)."
    echo
    echo '```'
    tr -d '\r' <"$out"
    echo '```'
    echo
    echo "$end"
  } >"$section"
  awk -v b="$begin" -v e="$end" -v f="$section" '
    $0 == b { while ((getline line < f) > 0) print line; skip = 1; next }
    $0 == e { skip = 0; next }
    !skip { print }' "$page" >"$page.new" && mv "$page.new" "$page"
  rm -f "$section"
  echo "bench.sh: figures written into docs/performance.md"
fi
exit "$status"
