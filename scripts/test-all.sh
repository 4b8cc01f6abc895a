#!/usr/bin/env bash
# Builds every preset and runs every test tier: native (winsim), the same under AddressSanitizer
# and UBSan, the 32-bit release image checked and run under Wine 10's WoW64 mode (its chroot is
# made on first use), and the 64-bit Windows build under wine64.
# One line per test as it finishes; at the end the reliability figures of this run, and a failure
# when any expected figure is missing; last, where the time went. The figures and the times are
# written to build/figures.md and, when every preset ran, to docs/figures.md.
#
#   CORVANE_PRESETS="native win64"   run only these presets
#   CORVANE_BACKGROUND_LOAD=1         a busy loop at nice 10 on one core for the whole run, to show
#                                     that no test depends on how fast or idle the machine is
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
run_started=$SECONDS
# The code this run tests: the commit when it started (files may change while it runs).
run_commit=$(git rev-parse --short HEAD 2>/dev/null || echo "not a git checkout")
run_dirty=""
[ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] && run_dirty=", with changes not yet committed"

# The busy loop lives exactly as long as this run: ended on every way out, by its own process id.
load_pid=
stop_load() {
  if [ -n "$load_pid" ]; then
    kill "$load_pid" 2>/dev/null
    wait "$load_pid" 2>/dev/null
    load_pid=
  fi
}
trap stop_load EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
case "${CORVANE_BACKGROUND_LOAD:-}" in
  1)
    nice -n 10 bash -c 'while :; do :; done' &
    load_pid=$!
    echo "=== background load: a busy loop at nice 10 (process $load_pid) for the whole run" ;;
  ""|0) ;;
  *) echo "CORVANE_BACKGROUND_LOAD is '$CORVANE_BACKGROUND_LOAD'; say 1 or 0" >&2; exit 2 ;;
esac

bash scripts/setup/install-deps.sh || exit 1

jobs=${CORVANE_JOBS:-2}
total_pass=0
total_fail=0
failed_gates=()

# Every gate that fails counts once in the closing total, and the exit status is read from that
# total: the last line cannot say "0 failed" for a run that fails.
fail_gate() {
  failed_gates+=("$1")
  total_fail=$((total_fail + 1))
}

# The figures this command must find in the tests' output, the one list both the collection and the
# check below read: per figure the preset that prints it, how its line starts and what the rest of
# the line must say (extended regular expressions). Every line of a test's output that starts like
# a figure is shown under "Figures of this run" and must say what the rest of one such figure
# demands, so the line of a failed run ("winxp ?", "0 faulted runs") does not pass for a figure. A
# figure of a preset that ran, with no such line, fails the run: a tier that was skipped, dropped or
# cut short must not pass for one that ran. Adding a figure is adding its line here.
figure_presets=()
figure_starts=()
figure_rests=()
figure() {
  figure_presets+=("$1")
  figure_starts+=("$2")
  figure_rests+=("$3")
}
# Every fuzzer runs on its own seed folder (fuzz/CMakeLists.txt), so the folders name them all.
# [1-9][0-9]{6,} is a million executions or more.
# Its speed is a figure of how busy the machine was, never a gate: any number passes.
for seeds in fuzz/corpus/*/; do
  figure asan "fuzz_$(basename "$seeds"): " 'Done [1-9][0-9]{6,} runs[^;]*; 0 crash input\(s\)'
  figure asan "\\[ fuzz speed \\] fuzz_$(basename "$seeds") ran at " \
    '[0-9]+ executions a second \([1-9][0-9]{6,} in [0-9]+\.[0-9] s\)'
done
figure native '\[ fault sweep \] ' \
  '[1-9][0-9]* faulted runs over [1-9][0-9]* scenarios, [0-9]+ with no visible effect \(reviewed: [^)]*\), 0 losses, 0 leaks, 0 runs not ending \([0-9]+ backups that kept profiles back said why; [1-9][0-9]* faulted restores judged by their status, [0-9]+ of them kept profiles back;'
figure native '\[ wzc property \] ' '[1-9][0-9]* cases tried, each with a fault'
figure native '\[ sequences \] ' \
  '[1-9][0-9]* sequences over [1-9][0-9]* shapes, 0 losses, 0 wrong statuses \([1-9][0-9]* faulted restores, [1-9][0-9]* of them with netsh failing partway through the adds; [1-9][0-9]* partial exports\)'
figure native 'clang-tidy: ' '0 findings'
figure native 'cppcheck: ' '0 findings'
figure native 'layers: ' '0 findings'
# How the 32-bit image runs here, asked once: the win32 preset's configuration is handed the same
# answer, so the tests it sets up and the figures wanted of them agree. Where this kernel runs no
# 32-bit code the image runs in an emulated machine, which leaves the interrupted runs to the
# 64-bit image (tests/e2e/CMakeLists.txt says which scenarios run there).
win32_runner=$(bash scripts/windows/run --how) || exit 1
export CORVANE_WIN32_RUNNER=$win32_runner
figure win32 '\[ 32-bit runs \] ' '(WoW64 Wine on this kernel|emulated x86-64 machine \([^)]*\)); wine-[0-9]'
for preset in win32 win64; do
  bits=${preset#win}
  [ "$preset/$win32_runner" = win32/emulated ] ||
    figure "$preset" '\[ interrupted runs \] ' \
      "[1-9][0-9]* trials, [1-9][0-9]* killed midway, 0 lost profiles \\($bits-bit image\\)"
  figure "$preset" "\\[ version matrix $preset \\] " '[a-z0-9]+ [0-9]+(, [a-z0-9]+ [0-9]+)*$'
done
for image in corvane corvane-trace; do
  figure win32 "ok $image\\.exe: " 'pei-i386, GUI subsystem [0-9]+\.[0-9]+, [1-9][0-9]* imports all on the XP SP2 list'
done
figure win32 '\[ image \] ' 'corvane\.exe [0-9]+\.[0-9] KiB \(limit [0-9]+ KiB\)'
figure win32 '\[ reproducible \] ' 'corvane\.exe corvane-trace\.exe and the zip byte-identical across two builds$'

# Where the time went, each part measured as it ran: "name seconds" per line, in order.
times=()
timed() {
  local name=$1 started=$SECONDS rc
  shift
  "$@"
  rc=$?
  times+=("$name $((SECONDS - started))")
  return $rc
}

run_preset() {
  local preset=$1
  # A preset that fails to build or to run must not leave an older run's figures behind.
  rm -f "build/$preset-results.xml" "build/$preset-ctest.log"
  echo "=== $preset: configure and build"
  if ! cmake --preset "$preset" >"build/$preset.log" 2>&1 || ! cmake --build --preset "$preset" -j "$jobs" >>"build/$preset.log" 2>&1; then
    tail -50 "build/$preset.log"
    fail_gate "$preset (build)"
    return
  fi
  # The 32-bit Wine's chroot, and where this kernel runs no 32-bit code the emulated machine, are
  # made on first use; made here, their time shows apart from the tests'.
  if [ "$preset" = win32 ]; then
    echo "=== win32: the WoW64 Wine's chroot (made once per machine; minutes the first time)"
    timed chroot bash -c 'source scripts/windows/wow64.sh && corvane_wow64_ensure' ||
      fail_gate "win32 (the WoW64 chroot could not be made)"
  fi
  # In the emulated machine the 32-bit tests run in one boot before CTest hands on their results;
  # run here, its progress shows as it comes (CTest would show it only at the end).
  if [ "$preset/$win32_runner" = win32/emulated ]; then
    echo "=== win32: the emulated machine (made once per machine and chroot; minutes the first time)"
    timed machine bash scripts/windows/machine ensure || echo "=== win32: the emulated machine could not be made; its tests fail below"
    echo "=== win32: the 32-bit tests in the emulated machine (this kernel runs no 32-bit code, or CORVANE_WIN32_RUNNER=emulated)"
    timed batch bash scripts/windows/machine batch build/win32 || echo "=== win32: the emulated machine failed; its tests fail below"
  fi
  echo "=== $preset: test"
  # ctest prints "n/N Test #k: name ... Passed" as each test ends; shown as it comes, so a long
  # preset shows progress and a killed run shows how far it got. No test at all is an error.
  ctest --preset "$preset" -j "$jobs" --no-tests=error --test-output-size-passed 4000000 \
    --output-junit "$root/build/$preset-results.xml" 2>&1 | tee "build/$preset-ctest.log"
  local rc=${PIPESTATUS[0]}
  local line failed all
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "build/$preset-ctest.log" | tail -1)
  if [ -z "$line" ]; then
    # No summary: ctest itself failed or was cut short.
    fail_gate "$preset (no test summary, ctest exit $rc)"
    return
  fi
  failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  all=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
  total_pass=$((total_pass + all - failed))
  # Each failed test counts in the total; the preset is named once among the failures.
  total_fail=$((total_fail + failed))
  if [ "$all" -eq 0 ]; then
    fail_gate "$preset (no test ran)"
  elif [ "$failed" -gt 0 ]; then
    failed_gates+=("$preset")
  elif [ "$rc" -ne 0 ]; then
    fail_gate "$preset (ctest exit $rc)"
  fi
}

# This run's figures only: whatever an earlier run left in build/ is gone before anything runs.
clear_results() {
  mkdir -p build
  rm -f build/*-results.xml build/*-ctest.log build/figures.txt
}

# The figure lines of the presets that ran, from their JUnit files (which hold every test's output).
collect_figures() {
  local preset i
  : >build/figures.txt
  for preset in "$@"; do
    [ -f "build/$preset-results.xml" ] || continue
    for i in "${!figure_starts[@]}"; do
      grep -oE "${figure_starts[$i]}[^&<]*" "build/$preset-results.xml" || true
    done
  done | sort -u | tee build/figures.txt | sed 's/^/  /'
}

# Each figure of a preset that ran has a line that says what it must, and no figure line says less.
check_figures() {
  local i line ok preset
  while IFS= read -r line; do
    ok=0
    for i in "${!figure_starts[@]}"; do
      grep -qE "^${figure_starts[$i]}${figure_rests[$i]}" <<<"$line" && ok=1
    done
    [ "$ok" -eq 1 ] || fail_gate "figure: $line"
  done <build/figures.txt
  for i in "${!figure_starts[@]}"; do
    for preset in "$@"; do
      [ "$preset" = "${figure_presets[$i]}" ] || continue
      grep -qE "^${figure_starts[$i]}${figure_rests[$i]}" build/figures.txt ||
        fail_gate "figure missing: ${figure_starts[$i]}${figure_rests[$i]}"
    done
  done
}

clear_results
presets=()
for preset in ${CORVANE_PRESETS:-native asan win32 win64}; do presets+=("$preset"); done
[ ${#presets[@]} -gt 0 ] || fail_gate "no preset to run (CORVANE_PRESETS='${CORVANE_PRESETS:-}')"
for preset in "${presets[@]}"; do
  timed "$preset" run_preset "$preset"
done

echo
echo "Figures of this run:"
collect_figures "${presets[@]}"
check_figures "${presets[@]}"

echo
if [ ${#failed_gates[@]} -gt 0 ]; then
  echo "Failed:"
  printf '  %s\n' "${failed_gates[@]}"
fi
echo "$total_pass passed, $total_fail failed"

# "[ run ] total N s, native N s, ..., win32 N s (chroot N s, machine N s, batch N s), ...": the
# whole run from its first step, each preset with its build, and within win32 the making of the
# chroot and the machine and the machine's batch. Measured here, never typed.
seconds_of() {
  local entry
  for entry in "${times[@]}"; do [ "${entry% *}" = "$1" ] && { echo "${entry##* }"; return; }; done
}
run_line="[ run ] total $((SECONDS - run_started)) s"
for preset in "${presets[@]}"; do
  run_line+=", $preset $(seconds_of "$preset") s"
  if [ "$preset" = win32 ]; then
    inner=""
    for part in chroot machine batch; do
      [ -n "$(seconds_of "$part")" ] && inner+="${inner:+, }$part $(seconds_of "$part") s"
    done
    [ -n "$inner" ] && run_line+=" ($inner)"
  fi
done
case "${CORVANE_BACKGROUND_LOAD:-}" in 1) run_line+="; background load on" ;; *) run_line+="; background load off" ;; esac
echo "$run_line"

# The figures of this run, where anyone can read them: build/figures.md always, docs/figures.md
# when every preset ran (a partial run must not stand in for the whole one).
write_figures() {
  echo "# Figures of the last test run"
  echo
  echo "Written by \`scripts/test-all.sh\` at its end; nothing here is typed by hand."
  echo
  echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- commit: $run_commit$run_dirty (at the start of the run)"
  echo "- presets: ${presets[*]}"
  echo "- result: $total_pass passed, $total_fail failed"
  echo "- machine: $(nproc) cores, $(uname -sr)"
  echo
  echo '```'
  echo "$run_line"
  cat build/figures.txt
  echo '```'
}
write_figures >build/figures.md
if [ "${presets[*]}" = "native asan win32 win64" ]; then
  cp build/figures.md docs/figures.md && echo "(written to docs/figures.md)"
fi
[ "$total_fail" -eq 0 ]
