# Checks and their count: each prints "ok" or "FAIL" with what it checked, and e2e_finish ends a
# scenario with how many passed.

E2E_FAILS=0
E2E_CHECKS=0
# Timed checks are written for a native run, where they are exact. In the emulated machine every
# program start costs seconds and varies by seconds: there the machine measures its own speed
# before its first scenario (scripts/windows/machine-guest) and hands on an allowance in
# CORVANE_E2E_SLACK_MS, by which a timed step may be early or late (e2e_check_timed) and a bound
# on how long a step takes may be exceeded. Natively it is 0.
E2E_SLACK_MS=${CORVANE_E2E_SLACK_MS:-0}

e2e_check() {
  local what=$1
  shift
  E2E_CHECKS=$((E2E_CHECKS + 1))
  if "$@"; then
    echo "  ok    $what"
  else
    echo "  FAIL  $what"
    E2E_FAILS=$((E2E_FAILS + 1))
  fi
}

e2e_between() { [ "$1" -ge "$2" ] && [ "$1" -le "$3" ]; }

# A wait that failed fails the scenario, whatever the checks after it find.
e2e_wait_failed() {
  E2E_CHECKS=$((E2E_CHECKS + 1))
  E2E_FAILS=$((E2E_FAILS + 1))
  echo "  FAIL  $1"
}

# e2e_check_timed WHAT e2e_between VALUE LOW HIGH: a check of a pause or a duration (the pause
# between two starts as the doubles logged them, how long after its last start a run ended).
# Natively exact; in the emulated machine the bounds widen by the allowance the machine measured
# for itself. e2e_check_timed WHAT COMMAND...: any other check that holds only at native speed (a
# window hidden within 500 ms), not made in the emulated machine.
e2e_check_timed() {
  if [ "$E2E_SLACK_MS" -eq 0 ]; then
    e2e_check "$@"
  elif [ "$2" = e2e_between ] && [ $# -eq 5 ]; then
    e2e_check "$1 (allowing ${E2E_SLACK_MS} ms either way, the machine's measured speed)" \
      e2e_between "$3" $(($4 - E2E_SLACK_MS)) $(($5 + E2E_SLACK_MS))
  else
    echo "  --    $1: not timed in the emulated machine"
  fi
}
# A check that fails shows what it found beside what it wanted, so a failure seen once (a busy
# machine's) still says what happened after its prefix is gone.
e2e_same() {
  [ "$1" = "$2" ] && return 0
  printf '%s\n' "$1" | sed 's/^/          found:  /'
  printf '%s\n' "$2" | sed 's/^/          wanted: /'
  return 1
}
e2e_file_has_line() { grep -qxF -- "$2" "$1"; }

e2e_finish() {
  echo "$E2E_NAME: $((E2E_CHECKS - E2E_FAILS)) of $E2E_CHECKS checks passed"
  [ "$E2E_FAILS" -eq 0 ]
}
