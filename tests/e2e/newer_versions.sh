#!/usr/bin/env bash
# Windows 8 and 10 (version code 16). With /newer a backup has netsh export the connection's
# profiles into ProfileBackup beside the tool, and a restore adds every file found there back
# once the device opens, 3 s apart, as on Windows 7. Without the option a backup starts only the
# rescan, as it always has on these versions.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2" newer_versions

# The trace log grows over the whole script: a run's commands are the lines after a mark.
trace_mark() { e2e_traced_commands | wc -l; }
traced_since() { e2e_traced_commands | tail -n +"$(($1 + 1))"; }
# What the netsh double did with the starts since a time: one outcome per line.
outcomes_since() { awk -F'\t' -v s="$1" 'NF == 3 && $1 >= s { print $3 }' "$E2E_DOUBLES_LOG"; }

for version in win8 win10; do
  echo "$version"
  e2e_set_windows "$version"
  rm -rf "$E2E_APP/ProfileBackup"
  mkdir -p "$E2E_APP/ProfileBackup"
  e2e_install_adapter
  e2e_device_on
  e2e_start_viewer

  echo "  backup without the option"
  mark=$(trace_mark)
  e2e_run_tool /b "$E2E_PREFIX_HW"
  start=$E2E_RUN_START
  # Every child of the run has ended: a netsh start would be in the log.
  e2e_wait_starts 1 "$start"
  e2e_check "$version /b: the tool started only the rescan" e2e_same "$(traced_since "$mark")" "devcon rescan"
  e2e_check "$version /b: the doubles saw only the rescan" \
    e2e_same "$(e2e_commands_since "$start" | cut -d' ' -f2-)" "devcon rescan"
  e2e_check "$version /b: ProfileBackup stayed empty" e2e_same "$(ls -A "$E2E_APP/ProfileBackup" | wc -l)" 0

  echo "  backup with /newer"
  mark=$(trace_mark)
  e2e_run_tool /b /newer "$E2E_PREFIX_HW"
  start=$E2E_RUN_START
  e2e_wait_starts 2 "$start"
  expected_backup="devcon rescan
netsh wlan export profile folder=\"C:\\corvane\\ProfileBackup\\Exporting\" interface=\"$E2E_CONNECTION\""
  # The backup waits for the export: a slowed netsh's delay is part of it.
  e2e_check "$version /b /newer: ends within 10 s and the export's delay (took ${E2E_RUN_MS} ms)" \
    e2e_between "$E2E_RUN_MS" 0 $((10000 + E2E_NETSH_DELAY_MS + E2E_SLACK_MS))
  e2e_check "$version /b /newer: rescan, then one export into ProfileBackup for the connection" \
    e2e_same "$(traced_since "$mark")" "$expected_backup"
  e2e_check "$version /b /newer: the doubles were started with exactly those command lines" \
    e2e_same "$(e2e_commands_since "$start" | cut -d' ' -f2- | sort)" "$(echo "$expected_backup" | sort)"
  files=$(cd "$E2E_APP/ProfileBackup" && ls -1 | grep "\.xml$" | sort)
  e2e_check "$version /b /newer: the export left two profile files" e2e_same "$(echo "$files" | grep -c '\.xml$')" 2

  echo "  reinstall: adapter removed, restore with /NEWER started, keys and device back after 3 s"
  e2e_remove_adapter
  e2e_device_off
  appeared="$E2E_WORK/appeared-$version"
  ( sleep 3; e2e_install_adapter; e2e_device_on; e2e_now_ms >"$appeared" ) &
  appear_pid=$!
  mark=$(trace_mark)
  log_mark=$(e2e_log_count)
  e2e_run_tool /r /NEWER /log "$E2E_PREFIX_HW"
  start=$E2E_RUN_START
  wait "$appear_pid"
  e2e_wait_starts 3 "$start"
  commands=$(e2e_commands_since "$start")
  echo "$commands" | sed 's/^/    /'
  adds=$(echo "$commands" | grep ' netsh wlan add profile ')
  expected_adds=""
  while IFS= read -r f; do
    expected_adds+="netsh wlan add profile filename=\"C:\\corvane\\ProfileBackup\\$f\" interface=\"$E2E_CONNECTION\""$'\n'
  done <<<"$files"
  e2e_check "$version /r /NEWER: rescan and one add per file, nothing else" e2e_same "$(echo "$commands" | wc -l)" 3
  e2e_check "$version /r /NEWER: every exported file was added, each command exact" \
    e2e_same "$(echo "$adds" | cut -d' ' -f2- | sort)" "$(printf '%s' "$expected_adds" | sort)"
  e2e_check "$version /r /NEWER: the tool traced the same three starts" \
    e2e_same "$(traced_since "$mark" | sort)" "$(printf 'devcon rescan\n%s' "$expected_adds" | sort)"
  t1=$(echo "$adds" | sed -n 1p | cut -d' ' -f1)
  device_at=$(($(cat "$appeared") - start))
  # The device opens 3 s after the start natively, later where making the keys takes longer.
  e2e_check "$version /r /NEWER: first add only once the device opened, within 27 s (device ${device_at} ms, add ${t1:-none} ms)" \
    e2e_between "${t1:-0}" "$device_at" $((device_at + 27000 + E2E_SLACK_MS))
  e2e_logged_add_pauses "$log_mark"
  e2e_check_add_pauses "$version /r /NEWER: "
  e2e_check "$version /r /NEWER: netsh found every file it was given" \
    e2e_same "$(outcomes_since "$start" | grep -c '^file=exists$')" 2

  e2e_stop_viewer
done
e2e_finish
