// Windows Vista and 7 keep their wireless profiles where only netsh reaches them, so netsh does
// the work: a backup has it export the connection's profiles into "ProfileBackup" beside the
// tool, a restore hands it every "*.xml" entry of that folder, one "add profile" at a time. This
// file finds the folder and sends the run down one of the two; each lives in a file of its own
// (netsh_export.cpp, netsh_add.cpp).
//
// Every folder, file name, connection name and command line of the transfer is wide text. The tool
// is often unpacked under a user's profile whose name the ANSI code page cannot spell, and
// profiles are named after networks ("Café ☕", "東京"); through the ANSI calls each such name would
// arrive bent, and netsh would be told of a folder, a file or an interface that does not exist.
#include "transfer/wlan_transfer.h"

#include "platform/tool_folder.h"
#include "transfer/netsh_add.h"
#include "transfer/netsh_command.h"
#include "transfer/netsh_export.h"
#include "transfer/profile_folder.h"

RunOutcome TransferWlanProfiles(WlanDirection direction, const WlanAdapter& adapter, bool redirectionOff,
                                DWORD addPauseMs, WlanTransferNotes* notes) {
    WlanTransferNotes ignored;
    if (notes == nullptr) notes = &ignored;
    notes->savedSetReplaced = false;
    notes->savedConnection[0] = L'\0';
    // The profile folder lies beside the executable. A path cut to the buffer, or none at all,
    // would point netsh at some other folder.
    wchar_t folder[TEXT_CHARS] = {};
    size_t toolFolderLength = ReadToolFolder(folder);
    if (toolFolderLength == 0) {
        TraceRefusal("netsh profile transfer", nullptr, "the executable's path could not be read whole");
        return RunOutcome::PartlyDone;
    }
    // Windows allows no double quote in a path; one here would end the quoted folder or file
    // value early and hand netsh a different command.
    for (size_t i = 0; i + 1 < toolFolderLength; ++i) {
        if (folder[i] == L'"') {
            TraceRefusal("netsh profile transfer", nullptr, "the executable's folder path holds a double quote");
            return RunOutcome::PartlyDone;
        }
    }
    size_t folderLength = AppendProfileFolder(folder, toolFolderLength);
    return direction == WlanDirection::Export
               ? ExportProfiles(adapter, folder, folderLength, redirectionOff, &notes->savedSetReplaced)
               : AddProfiles(adapter, folder, folderLength, redirectionOff, addPauseMs, notes->savedConnection);
}

bool ReadProfileFolder(wchar_t (&folder)[TEXT_CHARS]) {
    size_t toolFolderLength = ReadToolFolder(folder);
    return toolFolderLength != 0 && AppendProfileFolder(folder, toolFolderLength) < TEXT_CHARS;
}
