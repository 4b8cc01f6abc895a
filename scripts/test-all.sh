#!/usr/bin/env bash
# Builds every preset and runs every test tier: native (winsim), the same under AddressSanitizer
# and UBSan, the 32-bit release image checked and run under Wine 10's WoW64 mode (its chroot is
# made on first use), and the 64-bit Windows build under wine64.
# One line per test as it finishes; at the end the reliability figures of this run, and a failure
# when any expected figure is missing.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh || exit 1

jobs=${CORVANE_JOBS:-2}
total_pass=0
total_fail=0
failed_presets=()

# The figures this command must find in the tests' output, one extended regular expression a line.
# A figure that no test printed fails the run: a tier that was skipped, dropped or cut short must
# not pass for one that ran. Adding a figure is adding its line here.
expected_figures=(
  'fuzz_cmdline: Done [0-9]+ runs'
  'fuzz_adapter_lookup: Done [0-9]+ runs'
  'fuzz_netsh_commands: Done [0-9]+ runs'
  'fuzz_wzc_store: Done [0-9]+ runs'
  'fuzz_trace: Done [0-9]+ runs'
  '\[ fault sweep \] [0-9]+ faulted runs over [0-9]+ scenarios, 0 inert, 0 losses, 0 leaks, 0 runs not ending'
  '\[ wzc property \] [0-9]+ cases tried'
  '\[ interrupted runs \] [0-9]+ trials.*\(64-bit image\)'
  '\[ version matrix win32 \]'
  '\[ version matrix win64 \]'
  'clang-tidy: [0-9]+ findings'
  'cppcheck: [0-9]+ findings'
  'ok corvane\.exe: pei-i386'
  '\[ image \] corvane\.exe [0-9.]+ KiB'
  '\[ 32-bit runs \] (WoW64 Wine on this kernel|emulated x86-64 machine \([^)]*\)); wine-[0-9]'
)
# What a figure line may be: every expected figure's start, and nothing that matches no test.
figure_lines='(fuzz_[a-z_]+: Done [0-9]+ runs[^&<]*|\[ fault sweep \] [0-9]+ faulted runs over[^&<]*|\[ wzc property \] [0-9]+ cases tried[^&<;]*|\[ interrupted runs \][^&<]*|(clang-tidy|cppcheck): [0-9]+ findings|ok [a-z-]+\.exe: pei-i386[^&<]*|\[ image \][^&<]*|\[ 32-bit runs \][^&<]*|\[ version matrix [a-z0-9]+ \][^&<]*)'

run_preset() {
  local preset=$1
  # A preset that fails to build or to run must not leave an older run's figures behind.
  rm -f "build/$preset-results.xml" "build/$preset-ctest.log"
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >"build/$preset.log" 2>&1 || ! cmake --build --preset "$preset" -j "$jobs" >>"build/$preset.log" 2>&1; then
    tail -50 "build/$preset.log"
    failed_presets+=("$preset (build)")
    total_fail=$((total_fail + 1))
    return
  fi
  # In the emulated machine the 32-bit tests run in one boot before CTest hands on their results;
  # run here, its progress shows as it comes (CTest would show it only at the end).
  if [ "$preset" = win32 ] && [ "$(cat build/win32/corvane-win32-runner 2>/dev/null)" = emulated ]; then
    echo "=== win32: the 32-bit tests in the emulated machine (this kernel runs no 32-bit code, or CORVANE_WIN32_RUNNER=emulated)"
    bash scripts/wow64-machine batch build/win32 || echo "=== win32: the emulated machine failed; its tests fail below"
  fi
  echo "=== $preset: test"
  # ctest prints "n/N Test #k: name ... Passed" as each test ends; shown as it comes, so a long
  # preset shows progress and a killed run shows how far it got. No test at all is an error.
  ctest --preset "$preset" -j "$jobs" --no-tests=error --test-output-size-passed 4000000 \
    --output-junit "$root/build/$preset-results.xml" 2>&1 | tee "build/$preset-ctest.log"
  local rc=${PIPESTATUS[0]}
  local line failed all
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "build/$preset-ctest.log" | tail -1)
  if [ -n "$line" ]; then
    failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    all=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    if [ "$all" -eq 0 ]; then
      echo "=== $preset: no test ran"
      rc=1
      total_fail=$((total_fail + 1))
    fi
    total_pass=$((total_pass + all - failed))
    total_fail=$((total_fail + failed))
  elif [ "$rc" -ne 0 ]; then
    total_fail=$((total_fail + 1))
  fi
  [ "$rc" -eq 0 ] || failed_presets+=("$preset")
}

mkdir -p build
rm -f build/figures.txt

for preset in ${CORVANE_PRESETS:-native asan win32 win64}; do
  run_preset "$preset"
done

# The reliability figures of this run, taken from the tests' own output (kept in the JUnit files,
# which were all written by this run).
echo
echo "Figures of this run:"
cat build/*-results.xml 2>/dev/null | grep -oE "$figure_lines" | sort -u | sed 's/^/  /' | tee build/figures.txt

# The 32-bit image's interrupted runs are a figure wherever it runs natively; the emulated machine
# leaves that scenario to the 64-bit image (tests/e2e/CMakeLists.txt says which run there).
[ "$(cat build/win32/corvane-win32-runner 2>/dev/null)" = emulated ] ||
  expected_figures+=('\[ interrupted runs \] [0-9]+ trials.*\(32-bit image\)')
missing=()
for figure in "${expected_figures[@]}"; do
  grep -qE "$figure" build/figures.txt || missing+=("$figure")
done
# Every fuzz target past a million executions with no crash input.
while read -r name runs; do
  [ "$runs" -ge 1000000 ] || missing+=("$name: at least 1000000 runs (had $runs)")
done < <(grep -oE 'fuzz_[a-z_]+: Done [0-9]+ runs' build/figures.txt | sed -E 's/: Done ([0-9]+) runs/ \1/')
if grep -E 'fuzz_[a-z_]+: Done' build/figures.txt | grep -vqE '; 0 crash input\(s\)'; then
  missing+=("every fuzz target with 0 crash inputs")
fi

echo
if [ ${#missing[@]} -gt 0 ]; then
  echo "Missing or short figures:"
  printf '  %s\n' "${missing[@]}"
  failed_presets+=("figures")
fi
if [ ${#failed_presets[@]} -gt 0 ]; then
  echo "Failed: ${failed_presets[*]}"
fi
echo "$total_pass passed, $total_fail failed"
[ ${#failed_presets[@]} -eq 0 ]
