# Shared by the end-to-end scripts and the demo: a throwaway Wine prefix holding corvane.exe with
# the recording devcon double, the trace viewer and the probe beside it, the recording netsh double
# in the system folder, and the steps that make an adapter come and go. Source it, then call
# e2e_init BUILD_DIR SOURCE_DIR NAME.
#
# The build folder decides the Wine: a 64-bit build runs under wine64; the 32-bit release image
# runs under the WoW64 Wine as a 32-bit program on 64-bit Windows, with its probe and doubles
# 32-bit as well, so the probe's registry fixtures land in the view the tool reads (HKLM\Software
# is redirected for both, System\CurrentControlSet is shared). E2E_BITS says which (32 or 64).
#
# The steps live in lib/, one concern a file:
#   checks.sh    e2e_check and its kin, the count, the emulated machine's allowance for timed checks
#   prefix.sh    the scenario's prefix and programs; running the tool, the probe and the viewer
#   adapter.sh   the simulated adapter in the registry and as a device
#   wlan.sh      the stand-in WLAN service
#   doubles.sh   the devcon and netsh doubles: their delays, waiting for them, reading their log
#   tool_log.sh  the tool's own log as a clock: the pauses it makes
e2e_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)
# checks.sh first: the waits in doubles.sh allow for the machine's allowance it reads.
# shellcheck source=lib/checks.sh
source "$e2e_lib/checks.sh"
# shellcheck source=lib/prefix.sh
source "$e2e_lib/prefix.sh"
# shellcheck source=lib/adapter.sh
source "$e2e_lib/adapter.sh"
# shellcheck source=lib/wlan.sh
source "$e2e_lib/wlan.sh"
# shellcheck source=lib/doubles.sh
source "$e2e_lib/doubles.sh"
# shellcheck source=lib/tool_log.sh
source "$e2e_lib/tool_log.sh"
unset e2e_lib
