#!/usr/bin/env bash
# Runs one fuzzer for RUNS executions on a fresh copy of its seed corpus and fails on any crash,
# leak, timeout or broken property. SECONDS only catches a hang: a run that has not reached RUNS
# by then fails as cut short. Prints libFuzzer's closing "Done N runs" line, and keeps it in
# WORK/summary.txt, so the number of executions can be reported; and the speed as a figure of its
# own ("[ fuzz speed ] NAME ran at N executions a second (RUNS in S s)", worded so that no other figure's start, "NAME: ", stands inside it), measured here by the wall
# clock, which says how busy the machine was and is never judged.
# Usage: run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS MAX_LEN RUNS
set -u
fuzzer=$1 seeds=$2 work=$3 seconds=$4 max_len=$5 runs=$6
name=$(basename "$fuzzer")
# A report names where a bad access happened and where the memory was freed; the allocation's
# own stack is cut to one frame, which keeps every malloc cheap (a rerun of the saved input with
# the default shows it in full).
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=1}

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$seeds"/* "$work/corpus/" 2>/dev/null

started_ms=$(date +%s%3N)
"$fuzzer" -runs="$runs" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1
rc=$?
elapsed_ms=$(($(date +%s%3N) - started_ms))

done_line=$(grep -E '^Done [0-9]+ runs' "$work/log" | tail -1)
done_runs=$(sed -E 's/^Done ([0-9]+) runs.*/\1/' <<<"${done_line:-Done 0 runs}")
crashes=$(find "$work/artifacts" -type f | wc -l)
summary="$name: ${done_line:-no closing line from libFuzzer}; $crashes crash input(s); exit $rc"
echo "$summary" | tee "$work/summary.txt"
[ "$elapsed_ms" -gt 0 ] || elapsed_ms=1
echo "[ fuzz speed ] $name ran at $((done_runs * 1000 / elapsed_ms)) executions a second ($done_runs in $((elapsed_ms / 1000)).$(printf '%01d' $((elapsed_ms % 1000 / 100))) s)" |
  tee -a "$work/summary.txt"
if [ "$done_runs" -lt "$runs" ]; then
  echo "$name: only $done_runs of $runs executions within $seconds s, the limit that catches a hang"
  rc=1
fi
if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
  tail -n 80 "$work/log"
  find "$work/artifacts" -type f
  exit 1
fi
