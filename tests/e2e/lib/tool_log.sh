# The tool's own log read as a clock: when it started a program and when that start returned, so
# the pauses it makes are measured there, not by the host.

# The tool's own account of when it did what: corvane.log (a run with /log) stamps every line with
# the local time to the millisecond as the tool writes it. A pause the tool makes is measured there
# exactly, whatever a busy machine adds to the start of the program it then runs.
# e2e_log_lines_since N: the lines after the first N (what one run added); e2e_log_ms TEXT reads
# such lines on its input and prints, for each holding TEXT, its milliseconds since midnight. The
# run's end is the host's (E2E_RUN_END_DAY_MS): the log has no line for it.
E2E_TOOL_LOG_NAME=corvane.log
e2e_log_count() { if [ -f "$E2E_APP/$E2E_TOOL_LOG_NAME" ]; then wc -l <"$E2E_APP/$E2E_TOOL_LOG_NAME"; else echo 0; fi; }
e2e_log_lines_since() { tail -n +"$(($1 + 1))" "$E2E_APP/$E2E_TOOL_LOG_NAME" 2>/dev/null | tr -d '\r'; }
# What one run wrote to its log, shown under a check that failed: the viewer may be the one thing
# that cannot say (a hung one), and the prefix is gone after the scenario.
e2e_show_log_since() { e2e_log_lines_since "$1" | sed 's/^/          log:    /'; }
e2e_log_ms() {
  grep -F -- "$1" | awk '{ split($2, t, /[:.]/); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }'
}
# The same for the "result=" line that follows each line holding TEXT: when that start had
# returned. A pause the tool makes after a start runs from there; how long the start itself took
# is the machine's business.
e2e_log_result_ms() {
  awk -v text="$1" '
    follow && / result=/ { split($2, t, /[:.]/); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }
    { follow = index($0, text) > 0 }'
}
# A restore's adds as the tool logged them, in the run's lines after MARK: E2E_ADDS_APART, the ms
# from the first add's return to the second add's start; E2E_AFTER_LAST_ADD, from the second
# add's return to the run's end.
e2e_logged_add_pauses() {
  local lines add='[CreateProcess]cmdLine=netsh wlan add profile' r1 a2 r2
  lines=$(e2e_log_lines_since "$1")
  r1=$(echo "$lines" | e2e_log_result_ms "$add" | sed -n 1p)
  a2=$(echo "$lines" | e2e_log_ms "$add" | sed -n 2p)
  r2=$(echo "$lines" | e2e_log_result_ms "$add" | sed -n 2p)
  E2E_ADDS_APART=$(e2e_ms_from_to "${r1:-0}" "${a2:-0}")
  E2E_AFTER_LAST_ADD=$(e2e_ms_from_to "${r2:-0}" "$E2E_RUN_END_DAY_MS")
  # The lines the tool wrote from the first add's return up to the second add's start: each is
  # also sent to the viewer, which may take up to E2E_VIEWER_ANSWER_MS.
  E2E_LINES_BETWEEN_ADDS=$(echo "$lines" | awk -v add="$add" '
    index($0, add) { n++ } n == 1 && / result=/ { counting = 1 } counting && n == 1 { c++ } END { print c + 0 }')
}
# How long the tool waits for the viewer to take one trace line before it goes on without it.
E2E_VIEWER_ANSWER_MS=1000
# e2e_check_add_pauses LABEL: the two pauses of a restore's adds (e2e_logged_add_pauses), 3 s each.
# Between two adds the tool sleeps 3 s and sends the lines it writes there to the viewer, each
# within E2E_VIEWER_ANSWER_MS; a slowed netsh adds its delay wherever the tool waits for an add.
# A pause cut short or left out still fails; a viewer slow to answer does not.
e2e_check_add_pauses() {
  local apart_max=$((3000 + E2E_LINES_BETWEEN_ADDS * E2E_VIEWER_ANSWER_MS + E2E_NETSH_DELAY_MS))
  e2e_check_timed "$1adds 3 s apart, by the tool's log (${E2E_ADDS_APART} ms, at most $apart_max ms)" \
    e2e_between "$E2E_ADDS_APART" 2800 "$apart_max"
  e2e_check_timed "$1run ended 3 s after the last add in the tool's log (${E2E_AFTER_LAST_ADD} ms)" \
    e2e_between "$E2E_AFTER_LAST_ADD" 2800 $((4500 + E2E_NETSH_DELAY_MS))
}
# From one time of day to a later one, in ms (a run may cross midnight).
e2e_ms_from_to() {
  local d=$(($2 - $1))
  [ "$d" -lt 0 ] && d=$((d + 86400000))
  echo "$d"
}
