#!/usr/bin/env bash
# Profiles are named after networks, with emoji and CJK letters ("Café ☕", "東京Łódź"), and
# connections in the user's language ("Drahtlos Łącze"); the ANSI code page (Windows-1252 here)
# spells none of ☕, 東, 京, Ł, ą, ź. netsh must be told the connection by its exact name, and
# every profile file it exported must be added back by a name that opens it.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_unicode_locale
e2e_init "$1" "$2" any_name

connection='Drahtlos Łącze'
export CORVANE_NETSH_PROFILES='Café ☕;東京Łódź'
e2e_check "the premise: the ANSI code page cannot spell Ł ($(e2e_probe acp))" e2e_cannot_spell_lstroke

e2e_win7_ready
e2e_probe set-wstring "$E2E_NETWORK_KEY\\$E2E_GUID\\Connection" Name "$connection"

echo "backup"
e2e_run_tool /b "$E2E_PREFIX_HW"
e2e_wait_starts 2 "$E2E_RUN_START"
e2e_check "netsh was told the connection by its exact name" e2e_same \
  "$(e2e_commands_since "$E2E_RUN_START" | cut -d' ' -f2- | grep '^netsh')" \
  "netsh wlan export profile folder=\"C:\\corvane\\ProfileBackup\\Exporting\" interface=\"$connection\""
files=$(cd "$E2E_APP/ProfileBackup" && ls -1 | grep "\.xml$" | sort)
e2e_check "both profiles were exported under their names" e2e_same "$files" "$(printf '%s\n' "$connection-Café ☕.xml" "$connection-東京Łódź.xml" | sort)"

echo "restore"
restore_start=$(e2e_now_ms)
e2e_run_tool /r /log "$E2E_PREFIX_HW"
e2e_wait_starts 3 "$restore_start"
e2e_stop_viewer
expected=""
while IFS= read -r f; do
  expected+="netsh wlan add profile filename=\"C:\\corvane\\ProfileBackup\\$f\" interface=\"$connection\""$'\n'
done <<<"$files"
e2e_check "every file was added by its name, to the connection by its name" e2e_same \
  "$(e2e_commands_since "$restore_start" | cut -d' ' -f2- | grep '^netsh' | sort)" "$(printf '%s' "$expected" | sort)"
e2e_check "netsh opened every file it was given" e2e_same \
  "$(awk -F'\t' -v s="$restore_start" 'NF == 3 && $1 >= s { print $3 }' "$E2E_DOUBLES_LOG")" "file=exists
file=exists"
e2e_check "the trace spells what the code page cannot as '?'" e2e_file_has_line "$E2E_TRACE_LOG" \
  "$(printf '[CreateProcess]cmdLine=netsh wlan add profile filename="C:\\corvane\\ProfileBackup\\Drahtlos ??cze-Caf\xe9 ?.xml" interface="Drahtlos ??cze"')"
# The log (/log) is UTF-8 and keeps what the viewer cannot: each add exactly as started.
while IFS= read -r f; do
  e2e_check "corvane.log holds the add of $f exactly, after its date and time" grep -qE \
    "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3} \[CreateProcess\]cmdLine=netsh wlan add profile filename=\"C:\\\\corvane\\\\ProfileBackup\\\\$f\" interface=\"$connection\""$'\r'"?$" "$E2E_APP/corvane.log"
done <<<"$files"
e2e_finish
