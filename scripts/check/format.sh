#!/usr/bin/env bash
# The code's one style, .clang-format, over the C++ sources and headers of src/, tools/, winsim/
# and tests/: the tests are read and changed as often as the code, and by the same people.
#
#   scripts/check/format.sh          lists every file clang-format would change, with its first
#                                    differences; exits 1 when there is one
#   scripts/check/format.sh --fix    rewrites those files in place
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (scripts/setup/install-deps.sh)"; exit 2; }
cd "$root" || exit 2
mapfile -t files < <(find src tools winsim tests -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if [ "${#files[@]}" -eq 0 ]; then echo "check-format: no sources under src/, tools/, winsim/ or tests/"; exit 2; fi

if [ "${1:-}" = "--fix" ]; then
  clang-format -i --style=file "${files[@]}" || exit 2
  echo "format: ${#files[@]} files formatted"
  exit 0
fi

differ=0
for f in "${files[@]}"; do
  if ! out=$(clang-format --dry-run -Werror --style=file "$f" 2>&1); then
    differ=$((differ + 1))
    echo "$f differs from .clang-format:"
    # The first differences are enough to see what is off; --fix mends them all.
    grep -E ': error: ' <<<"$out" | head -3 | sed 's/^/  /'
  fi
done
echo "format: $differ of ${#files[@]} files differ from .clang-format"
[ "$differ" -eq 0 ]
