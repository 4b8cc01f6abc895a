#!/usr/bin/env bash
# Runs one fuzzer for a bounded time on a fresh copy of its seed corpus and fails on any crash,
# leak, timeout or broken property. Prints libFuzzer's closing "Done N runs" line, and keeps it
# in WORK/summary.txt, so the number of executions can be reported.
# Usage: run_fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS MAX_LEN
set -u
fuzzer=$1 seeds=$2 work=$3 seconds=$4 max_len=$5
name=$(basename "$fuzzer")

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$seeds"/* "$work/corpus/" 2>/dev/null

"$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1
rc=$?

done_line=$(grep -E '^Done [0-9]+ runs' "$work/log" | tail -1)
crashes=$(find "$work/artifacts" -type f | wc -l)
summary="$name: ${done_line:-no closing line from libFuzzer}; $crashes crash input(s); exit $rc"
echo "$summary" | tee "$work/summary.txt"
if [ "$rc" -ne 0 ] || [ "$crashes" -ne 0 ]; then
  tail -n 80 "$work/log"
  find "$work/artifacts" -type f
  exit 1
fi
