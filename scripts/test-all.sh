#!/usr/bin/env bash
# Builds every preset and runs every test tier: native (winsim), the same under AddressSanitizer
# and UBSan, the 32-bit release image checked and run under Wine 10's WoW64 mode (its chroot is
# made on first use), and the 64-bit Windows build under wine64.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh || exit 1

jobs=${CORVANE_JOBS:-2}
total_pass=0
total_fail=0
failed_presets=()

run_preset() {
  local preset=$1
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >"build/$preset.log" 2>&1 || ! cmake --build --preset "$preset" -j "$jobs" >>"build/$preset.log" 2>&1; then
    tail -50 "build/$preset.log"
    failed_presets+=("$preset (build)")
    total_fail=$((total_fail + 1))
    return
  fi
  echo "=== $preset: test"
  local out
  out=$(ctest --preset "$preset" -j "$jobs" --test-output-size-passed 4000000 --output-junit "$root/build/$preset-results.xml" 2>&1)
  local rc=$?
  echo "$out"
  local line passed failed
  line=$(echo "$out" | grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' | tail -1)
  if [ -n "$line" ]; then
    failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    all=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    passed=$((all - failed))
    total_pass=$((total_pass + passed))
    total_fail=$((total_fail + failed))
  elif [ $rc -ne 0 ]; then
    total_fail=$((total_fail + 1))
  fi
  [ $rc -eq 0 ] || failed_presets+=("$preset")
}

mkdir -p build

for preset in ${CORVANE_PRESETS:-native asan win32 win64}; do
  run_preset "$preset"
done


# The reliability figures of this run, taken from the tests' own output (kept in the JUnit files).
echo
echo "Figures of this run:"
cat build/*-results.xml 2>/dev/null |
  grep -oE '(fuzz_[a-z_]+: Done [0-9]+ runs[^&<]*|\[ fault sweep \] [0-9]+ scenarios[^&<]*|\[ wzc property \] [0-9]+ cases tried|\[ interrupted runs \][^&<]*|(clang-tidy|cppcheck): [0-9]+ findings|ok [a-z-]+\.exe: pei-i386[^&<]*|\[ version matrix [a-z0-9]+ \][^&<]*|\[ heap \][^&<]*)' |
  sort -u | sed 's/^/  /' | tee build/figures.txt

echo
if [ ${#failed_presets[@]} -gt 0 ]; then
  echo "Failed: ${failed_presets[*]}"
fi
echo "$total_pass passed, $total_fail failed"
[ ${#failed_presets[@]} -eq 0 ]
