#!/usr/bin/env bash
# The layer check must catch what it is there for: in a copy of the sources, a lower room that
# includes from a room above it, a room that stands on winsim directly, and a viewer that reaches
# past the trace protocol. Each must be named by file and line, and the check must fail.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/src" "$root/tools" "$work/"
fail=0

clean=$(bash "$root/scripts/check/layers.sh" "$work")
[ $? -eq 0 ] || { echo "FAIL the unchanged copy is not clean:"; echo "$clean"; fail=1; }

# Each case: file, the include put at its end, and what the finding must say.
cases=(
  'src/report/trace.h|#include "run/run_request.h"|report/ includes "run/run_request.h" from run/, a room above it'
  'src/outcome/run_outcome.h|#include "report/run_status.h"|outcome/ includes "report/run_status.h" from report/, a room above it'
  'src/platform/texts.h|#include <discovery/os_version.h>|platform/ includes "discovery/os_version.h" from discovery/, a room above it'
  'src/discovery/os_version.cpp|#include "transfer/wzc_store.h"|discovery/ includes "transfer/wzc_store.h" from transfer/, a room above it'
  'src/transfer/wzc_store.cpp|#include "winsim/control.h"|only platform/ stands on winsim/'
  'tools/trace-viewer/trace_viewer.cpp|#include "platform/texts.h"|it shares only report/trace_protocol.h'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file include says <<<"$c"
  rm -rf "$work/src" "$work/tools"
  cp -r "$root/src" "$root/tools" "$work/"
  printf '%s\n' "$include" >>"$work/$file"
  line=$(wc -l <"$work/$file")
  out=$(bash "$root/scripts/check/layers.sh" "$work")
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -qF "$file:$line: error: " <<<"$out" || ! grep -qF "$says" <<<"$out" ||
     ! grep -qx 'layers: 1 findings' <<<"$out"; then
    echo "FAIL $file with $include: exit $rc, output:"; echo "$out"; fail=1
  else
    echo "ok   $file with $include: $(grep -F "$file:" <<<"$out")"
  fi
done
exit "$fail"
