#!/usr/bin/env bash
# Fails when the tool's library calls a winsim function that the heap benchmark does not wrap:
# such a call would run at platform depth zero, and winsim's allocations inside it would be
# charged to the tool. winsim's API has C linkage, so the library's undefined symbols that winsim
# defines are exactly the winsim functions the tool calls, by name.
# Usage: check_wrapped.sh NM TOOL_LIBRARY WINSIM_LIBRARY WRAPPED_NAME...
set -uo pipefail
if [ $# -lt 4 ]; then
  echo "usage: $0 NM TOOL_LIBRARY WINSIM_LIBRARY WRAPPED_NAME..." >&2
  exit 2
fi
nm=$1 logic=$2 winsim=$3
shift 3

defined=$("$nm" --defined-only -g "$winsim" | awk '$2 == "T" { print $3 }' | LC_ALL=C sort -u) || exit 1
called=$("$nm" -u "$logic" | awk 'NF { print $NF }' | LC_ALL=C sort -u) || exit 1
wrapped=$(printf '%s\n' "$@" | LC_ALL=C sort -u)
calls=$(LC_ALL=C comm -12 <(echo "$defined") <(echo "$called"))
missing=$(LC_ALL=C comm -23 <(echo "$calls") <(echo "$wrapped"))
if [ -z "$calls" ]; then
  echo "FAIL: no call from $(basename "$logic") into $(basename "$winsim") found; the check cannot see them"
  exit 1
fi
if [ -n "$missing" ]; then
  echo "FAIL: the tool calls winsim functions that bench/heap/platform_calls.def does not wrap:"
  sed 's/^/  /' <<<"$missing"
  exit 1
fi
echo "ok: all $(wc -l <<<"$calls") winsim functions the tool calls are wrapped"
