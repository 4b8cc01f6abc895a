#!/usr/bin/env bash
# The rooms of src/ in their order, and what each may include. A room includes only from itself
# and from the rooms after it in ROOMS: the run control sits on top, the platform seam at the
# bottom, so the lower rooms take plain inputs and can be tested without the ones above them.
# The trace viewer in tools/ shares only the trace protocol with the tool.
#
#   scripts/check/layers.sh [ROOT]
#
# ROOT is a checkout (default: this one). Prints one line per include that breaks the order,
# then "layers: N findings"; exits 1 when there is one, 2 when ROOT has no src/.
set -uo pipefail
root=$(cd "${1:-$(dirname "${BASH_SOURCE[0]}")/../..}" 2>/dev/null && pwd) || { echo "check-layers: no folder ${1:-}"; exit 2; }
[ -d "$root/src" ] || { echo "check-layers: $root has no src/"; exit 2; }

# Top to bottom. res/ holds only the resource IDs, which any room may name.
ROOMS=(app run road transfer discovery process report outcome platform res)
VIEWER_MAY_INCLUDE="report/trace_protocol.h"
# The seam: on Linux the platform room stands on winsim, and nothing else in src/ may.
SEAM_ROOM=platform SEAM_TARGET=winsim

rank() {
    local i
    for i in "${!ROOMS[@]}"; do [ "${ROOMS[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}

findings=()
while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    room=$(cut -d/ -f2 <<<"$rel")
    own=$(rank "$room")
    if [ "$own" -lt 0 ]; then
        findings+=("$rel:1: error: src/$room/ is no room of the documented order (${ROOMS[*]}) [layers]")
        continue
    fi
    while IFS=: read -r line quote target; do
        # A system header in angle brackets is no room's business; one that names a room is.
        if [ "$quote" = "<" ] && [ "$(rank "${target%%/*}")" -lt 0 ] && [ "${target%%/*}" != "$SEAM_TARGET" ]; then
            continue
        fi
        to=-1
        [[ "$target" == */* ]] && to=$(rank "${target%%/*}")
        if [ "${target%%/*}" = "$SEAM_TARGET" ]; then
            [ "$room" = "$SEAM_ROOM" ] ||
                findings+=("$rel:$line: error: includes \"$target\"; only $SEAM_ROOM/ stands on $SEAM_TARGET/ [layers]")
        elif [ "$to" -lt 0 ]; then
            findings+=("$rel:$line: error: includes \"$target\", which is in no room [layers]")
        elif [ "$to" -lt "$own" ]; then
            findings+=("$rel:$line: error: $room/ includes \"$target\" from ${target%%/*}/, a room above it [layers]")
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" |
             sed -E 's|^([0-9]+):[^<"]*([<"])([^>"]*)[>"].*$|\1:\2:\3|')
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 | sort -z)

if [ -d "$root/tools" ]; then
    while IFS=: read -r file line target; do
        [ "$target" = "$VIEWER_MAY_INCLUDE" ] && continue
        findings+=("${file#"$root"/}:$line: error: the viewer includes \"$target\"; it shares only $VIEWER_MAY_INCLUDE with the tool [layers]")
    done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/[^"]*"' --include='*.cpp' --include='*.h' "$root/tools" |
             sed -E 's|^([^:]+):([0-9]+):.*"([^"]*)"$|\1:\2:\3|')
fi

[ "${#findings[@]}" -gt 0 ] && printf '%s\n' "${findings[@]}"
echo "layers: ${#findings[@]} findings"
[ "${#findings[@]}" -eq 0 ]
