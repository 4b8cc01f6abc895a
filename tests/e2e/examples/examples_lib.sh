# The installer examples (examples/, built into build/<preset>/examples) under Wine: the steps the
# example_*.sh scenarios beside it share. Source it after ../lib.sh.
#
# A driver update as an installer makes it: the machine of a given Windows with the adapter and its
# profiles, the devcon double holding "remove" and "update" while the test plays the driver work,
# and the example run exactly as built. The tables put a stand-in in place of corvane.exe
# (tests/doubles/exit_with.cpp: its backup ends with CORVANE_EXIT_B, its restore with
# CORVANE_EXIT_R) or a file that is no program at all, and read what the installer did.

examples_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=machine.sh
source "$examples_dir/machine.sh"
# shellcheck source=runs.sh
source "$examples_dir/runs.sh"
unset examples_dir
