# The recording devcon and netsh doubles: their deliberate delays, waiting until they have ended,
# and reading what they logged.

# A deliberate slowdown of the stand-ins (tests/doubles/double.cpp): each waits this long before it
# acts and writes its end, the per-program setting before the general one, as the stand-ins read
# them. A bound on a step that waits for a stand-in allows its delay as well; with none set the
# bounds stay as they are.
# (A value that is not a number means no delay to them.)
e2e_delay_ms() {
  local value=${1:-${2:-}}
  if [[ $value =~ ^[0-9]+$ ]]; then echo $((10#$value)); else echo 0; fi
}
E2E_NETSH_DELAY_MS=$(e2e_delay_ms "${CORVANE_NETSH_DELAY_MS:-}" "${CORVANE_DOUBLE_DELAY_MS:-}")

# The commands the doubles saw since a time: "<ms after start> <command line>" per start.
e2e_commands_since() {
  local since=$1
  awk -F'\t' -v s="$since" 'NF == 2 && $1 >= s { printf "%d %s\n", $1 - s, $2 }' "$E2E_DOUBLES_LOG"
}

# Judging the doubles' log. The tool never waits for most of its children, so when it has ended a
# double may not yet have written its start, let alone what it did; a slow machine makes that
# window seconds wide. Before a log is read, the doubles must have ended: first by their processes
# (every child the tool started exists by the time the tool has ended, so once none runs, none
# will write again), then by their records (each start has its end line, which a double writes
# last). Both waits are bounded; a double still running or one that died without its end fails the
# scenario, and the checks that follow see the log as it stands.
E2E_DOUBLES_WAIT_MS=$((180000 + E2E_SLACK_MS))

e2e_starts_and_ends() {
  awk -F'\t' 'NF == 2 { s++ } NF == 4 && $4 == "end" { e++ } END { printf "%d %d\n", s, e }' "$E2E_DOUBLES_LOG"
}

e2e_wait_doubles() {
  local starts ends
  if ! e2e_probe wait-gone "$E2E_DOUBLES_WAIT_MS" devcon.exe netsh.exe; then
    e2e_wait_failed "a devcon or netsh double was still running after $E2E_DOUBLES_WAIT_MS ms"
    return 1
  fi
  read -r starts ends < <(e2e_starts_and_ends)
  [ "$starts" -eq "$ends" ] && return 0
  e2e_wait_failed "the doubles' log has $starts starts but $ends ends: a double died before its end"
  return 1
}

# Waits for the doubles as above, then says whether N starts since a time are in the log.
e2e_wait_starts() {
  local n=$1 since=$2
  e2e_wait_doubles
  [ "$(awk -F'\t' -v s="$since" 'NF == 2 && $1 >= s' "$E2E_DOUBLES_LOG" | wc -l)" -ge "$n" ]
}

# The commands in the order the tool started them, as its trace shows them. The viewer writes each
# line to its log before the tool's send returns, so once the tool has ended (e2e_run_tool waits
# for it) every line it sent is there.
e2e_traced_commands() { sed -n 's/^\[CreateProcess\]cmdLine=//p' "$E2E_TRACE_LOG"; }
# The viewer's lines from a mark on: e2e_trace_mark before a run, e2e_trace_since MARK after it.
e2e_trace_mark() { wc -l <"$E2E_TRACE_LOG"; }
e2e_trace_since() { tail -n +"$(($1 + 1))" "$E2E_TRACE_LOG" | tr -d '\r'; }
# The profile files at the top of FOLDER (default: the tool's ProfileBackup), sorted.
e2e_xml_files() {
  (cd "${1:-$E2E_APP/ProfileBackup}" && find . -maxdepth 1 -type f -name '*.xml' | sed 's|^\./||' | sort)
}

# How many starts came from the SysWOW64 netsh (the stand-in tags its records "[syswow64] ").
e2e_syswow64_starts() { awk -F'\t' 'NF == 2 && index($2, "[syswow64] ") == 1' "$E2E_DOUBLES_LOG" | wc -l; }
# How many starts came from the netsh of the system folder itself (its records carry no tag).
e2e_system32_netsh_starts() { awk -F'\t' 'NF == 2 && index($2, "netsh ") == 1' "$E2E_DOUBLES_LOG" | wc -l; }

e2e_outcomes() { awk -F'\t' 'NF == 3 { print $2 " -> " $3 }' "$E2E_DOUBLES_LOG"; }
