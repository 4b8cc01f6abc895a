// Prints the Windows version code this process is given, so that a script can compare it with
// the version the Wine prefix reports to this program.
#include <cstdio>

#include "discovery/os_version.h"

int main() {
    printf("%d\n", GetOsVersionCode());
    return 0;
}
