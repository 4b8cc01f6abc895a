#!/usr/bin/env bash
# Windows XP: a backup of 1,000 profiles killed from outside (as an installer that gives up, or
# a user in Task Manager, would end it) at points spread over its run. Whenever it dies, every
# profile must stand in the interface key or the service key (in both, if the kill fell between
# a write and its delete), with its bytes intact; never in neither.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" interrupted_backup

PROFILES=1000
SIZE=600                 # read and moved whole; every write stores 890 bytes
IFC="$E2E_INTERFACES_KEY\\$E2E_GUID"
PLANNED=(12 25 37 49 61 73 85 96)  # kill points, percent of an uninterrupted run's write calls
MIN_MIDWAY=5             # kills that must land while profiles are on the move
MAX_TRIALS=16

e2e_set_windows winxp
e2e_install_adapter

# A fresh series of PROFILES values in the interface key and an empty service key.
seed() {
  e2e_probe delete-tree "$E2E_SERVICE_KEY" && e2e_probe set-profiles "$IFC" 0 "$PROFILES" "$SIZE"
}

# Where the profiles stand: "interface-only service-only both neither altered extra". The probe
# names the profile a value holds, checked at its exact size: the original bytes alone, or a moved
# value, its 600 bytes and zeros to 890 ("+zeros").
census() {
  {
    e2e_probe dump "$IFC" | sed 's/^/I /'
    e2e_probe dump "$E2E_SERVICE_KEY" | sed 's/^/S /'
  } | awk -v n="$PROFILES" '
    $2 ~ /^Static#[0-9]+$/ {
      idx = substr($2, 8) + 0
      if (idx >= n) { extra++; next }
      where[idx] = where[idx] $1
      want = "pattern=" idx
      if ($5 != want && $5 != want "+zeros") altered++
    }
    END {
      for (i = 0; i < n; i++) {
        w = where[i]
        if (w == "I") io++; else if (w == "S") so++; else if (w == "IS" || w == "SI") both++; else neither++
      }
      printf "%d %d %d %d %d %d\n", io, so, both, neither, altered, extra
    }'
}

# The tool's progress as seen from outside: every wineserver request is one write() of the
# process, and the backup is nearly all registry requests (about six per profile), so its count of
# write calls tells how far the run has got far better than a clock on a shared machine does.
# Sets W to the count of process PID; left as it was once the process is gone. No subshell: the
# loop below must not slow the machine down more than it has to.
writes_of() {
  local k v
  while read -r k v; do
    if [ "$k" = "syscw:" ]; then W=$v; fi
  done 2>/dev/null <"/proc/$1/io"
}

# Starts a backup and waits until it has made TARGET write calls (0: until it ends by itself),
# then kills it. Sets HOW ("killed", "ended (status)" or "hung"), AT_WRITES and AT_MS.
run_backup_until() {
  local target=$1 pid state t0 now rc hung=0
  "$WINE64" "$E2E_APP/corvane.exe" /b "$E2E_PREFIX_HW" >/dev/null 2>&1 &
  pid=$!
  t0=${EPOCHREALTIME/./}
  AT_WRITES=0
  W=0
  while :; do
    read -r _ _ state _ 2>/dev/null <"/proc/$pid/stat" || break
    [ "$state" = Z ] && break
    writes_of "$pid"
    AT_WRITES=$W
    [ "$target" -gt 0 ] && [ "$AT_WRITES" -ge "$target" ] && break
    now=${EPOCHREALTIME/./}
    if [ $((now - t0)) -gt 20000000 ]; then hung=1; break; fi  # no backup takes 20 s
  done
  # The tool's own process: the loader becomes it in place, so nothing else in this prefix (or
  # on this machine) is touched.
  if [ "$target" -gt 0 ] || [ "$hung" -eq 1 ]; then kill -KILL "$pid" 2>/dev/null; fi
  wait "$pid" 2>/dev/null
  rc=$?
  AT_MS=$(((${EPOCHREALTIME/./} - t0) / 1000))
  if [ "$hung" -eq 1 ]; then HOW=hung; elif [ "$rc" -eq 137 ]; then HOW=killed; else HOW="ended ($rc)"; fi
}

echo "an uninterrupted backup of $PROFILES profiles, to learn how far one goes here"
seed
run_backup_until 0
WHOLE=$AT_WRITES
read -r io so both neither altered extra < <(census)
e2e_check "uninterrupted backup $HOW after ${AT_MS} ms and $WHOLE write calls, moving all $PROFILES (interface $io, service $so)" \
  e2e_same "$HOW $io $so $both $neither $altered $extra" "ended (0) 0 $PROFILES 0 0 0 0"
[ "$WHOLE" -gt 0 ] || { echo "no write count for the tool's process"; e2e_finish; exit 1; }

TRIALS=0
MIDWAY=0
LOST=0
MOVED_AT_KILL=()

# One backup from a fresh series, killed once it has made PCT percent of a whole run's writes.
trial() {
  local pct=$1
  seed || { echo "  could not seed the profiles"; return 1; }
  run_backup_until $((WHOLE * pct / 100))
  read -r io so both neither altered extra < <(census)
  local moved=$((so + both))
  TRIALS=$((TRIALS + 1))
  LOST=$((LOST + neither + altered))
  if [ "$HOW" = killed ] && [ "$moved" -gt 0 ] && [ "$moved" -lt "$PROFILES" ]; then
    MIDWAY=$((MIDWAY + 1))
    MOVED_AT_KILL+=("$moved")
  fi
  e2e_check "trial $TRIALS: $HOW at $pct % ($AT_WRITES writes, ${AT_MS} ms), moved $moved (interface $io, service $so, both $both, neither $neither, altered $altered)" \
    e2e_same "$neither $altered $extra $((io + so + both))" "0 0 0 $PROFILES"
}

echo "backups killed at ${PLANNED[*]} % of a whole run's write calls"
for pct in "${PLANNED[@]}"; do trial "$pct"; done
# Should a run have gone differently (a slow start, a busy machine), more kills inside the
# moving part until enough have landed there.
extra_pct=(50 70 60 80 40 90 55 75)
i=0
while [ "$MIDWAY" -lt "$MIN_MIDWAY" ] && [ "$TRIALS" -lt "$MAX_TRIALS" ]; do
  trial "${extra_pct[$((i % ${#extra_pct[@]}))]}"
  i=$((i + 1))
done

e2e_check "at least $MIN_MIDWAY kills landed while profiles were moving ($MIDWAY: moved ${MOVED_AT_KILL[*]:-none} of $PROFILES)" \
  test "$MIDWAY" -ge "$MIN_MIDWAY"
echo "[ interrupted runs ] $TRIALS trials, $MIDWAY killed midway, $LOST lost profiles ($E2E_BITS-bit image)"
e2e_finish
