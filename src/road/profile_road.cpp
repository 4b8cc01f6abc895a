// Each road's steps in the order they are taken, with the pauses between them.
#include "road/profile_road.h"

#include "discovery/adapter_lookup.h"
#include "platform/wide_text.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "road/device_command.h"
#include "transfer/profile_order.h"
#include "transfer/wlan_transfer.h"
#include "transfer/wzc_store.h"

namespace {
// The pauses a restore takes: each gives devcon or netsh the time its work needs before the next step.
const DWORD PAUSE_AFTER_DISABLE_MS = 10000;  // lets devcon take the adapter down before the write
const DWORD PAUSE_BEFORE_ENABLE_MS = 3000;
const DWORD PAUSE_BETWEEN_ADDS_MS = 3000;  // netsh takes one profile before the next is handed over

// A version whose profiles the tool cannot reach: the run looked the adapter up and moves nothing.
RunOutcome TraceUnsupported(OsCode code, const char* what) {
    TraceLine(TAG_UNSUPPORTED "nothing is %s on version code %d%s", what, static_cast<int>(code),
              code == OS_NEWER ? " without /newer" : "");
    return RunOutcome::NotOnThisVersion;
}

// The order is filed under the connection the saved set was exported from: after a reinstall that
// renamed the connection ("... 2"), under its old name.
const wchar_t* OrderFiledUnder(const WlanTransferNotes& notes, const ConnectionName& connection) {
    return notes.savedConnection[0] != L'\0' ? notes.savedConnection : connection.text;
}

RunOutcome TransferThroughNetsh(const InstanceId& id, const HardwarePrefix& prefix, OsCode code,
                                WlanDirection direction) {
    ConnectionName connection;
    if (!GetConnectionName(id, connection)) {
        // An adapter without a connection key is known to netsh by its instance ID, a GUID in
        // braces: ASCII, so each byte is the character.
        WideLine(connection.text, TEXT_CHARS).AddAscii(id.text);
    }
    const WlanAdapter adapter = {prefix.text, id.text, connection.text};
    WlanTransferNotes notes;
    RunOutcome moved =
        TransferWlanProfiles(direction, adapter, NeedsRedirectionOff(code), PAUSE_BETWEEN_ADDS_MS, &notes);
    if (moved != RunOutcome::Done && moved != RunOutcome::PartlyDone) return moved;
    // A backup that left the earlier set in place leaves its order with it.
    if (direction == WlanDirection::Export && !notes.savedSetReplaced) return moved;
    // The order the connection prefers its networks in goes with them: recorded after the export,
    // put back after the adds. Outside the transfer, so that redirection is on again and a 32-bit
    // tool loads the 32-bit WLAN library.
    wchar_t folder[TEXT_CHARS];
    // A folder that is not there was refused, or could not be made, by the transfer, which said so.
    DWORD attributes = ReadProfileFolder(folder) ? GetFileAttributesW(folder) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return moved;
    OrderOutcome order = direction == WlanDirection::Export
                             ? RecordProfileOrder(id.text, folder, connection.text)
                             : RestoreProfileOrder(id.text, folder, OrderFiledUnder(notes, connection));
    return order == OrderOutcome::Failed ? RunOutcome::PartlyDone : moved;
}

// The service takes the profiles up only across a disable and enable of the adapter. A disable
// that did not take the adapter down lets the service, still running, overwrite what is put back;
// an enable that did not bring it up leaves the user without the network. Either leaves the
// restore done only in part; the pauses stay whatever devcon answered.
RunOutcome RestoreWzcRoad(const InstanceId& adapter, const HardwarePrefix& prefix) {
    // Nothing to put back: taking the adapter down for 13 seconds would only cost the user the
    // network.
    if (NothingSavedToRestore()) return RunOutcome::NoProfiles;
    DeviceSubId subId;
    bool named = MakeDeviceSubId(prefix, subId);
    bool cycled = named;
    if (!named) {
        // Without a full sub-ID no devcon command can name the adapter alone. The profiles are
        // still put back (they are safe in its key either way), but the service may not take them
        // up until the adapter restarts, which the installer must hear of.
        TraceLine(TAG_DEVICE
                  "the prefix names no device sub-ID, so devcon was not run; the profiles were put "
                  "back while the adapter ran and may be taken up only after it restarts");
        cycled = false;
    } else if (!RunDeviceCommand("disable", subId, "the profiles are put back while it runs")) {
        cycled = false;
    }
    Sleep(PAUSE_AFTER_DISABLE_MS);
    RunOutcome moved = RestoreWzcProfiles(adapter);
    Sleep(PAUSE_BEFORE_ENABLE_MS);
    // Brought up even after a disable that failed: it may have taken the adapter down after all.
    if (named && !RunDeviceCommand("enable", subId, "it may stay off until it is enabled or the machine restarts"))
        cycled = false;
    return cycled ? moved : RunOutcome::PartlyDone;
}
}  // namespace

ProfileRoad ChooseRoad(OsCode windows, bool newer) {
    OsCode code = CodeForProfileTransfer(windows, newer);
    if (SavesThroughWzc(code)) return ProfileRoad{RoadKind::WzcStore, code};
    if (SavesThroughNetsh(code)) return ProfileRoad{RoadKind::Netsh, code};
    return ProfileRoad{RoadKind::NothingSaved, code};
}

RunOutcome BackUpProfiles(const ProfileRoad& road, const InstanceId& adapter, const HardwarePrefix& prefix) {
    switch (road.kind) {
    case RoadKind::WzcStore:
        return BackupWzcProfiles(adapter);
    case RoadKind::Netsh:
        return TransferThroughNetsh(adapter, prefix, road.code, WlanDirection::Export);
    case RoadKind::NothingSaved:
        break;
    }
    return TraceUnsupported(road.code, "saved");
}

RunOutcome RestoreProfiles(const ProfileRoad& road, const InstanceId& adapter, const HardwarePrefix& prefix) {
    switch (road.kind) {
    case RoadKind::WzcStore:
        return RestoreWzcRoad(adapter, prefix);
    case RoadKind::Netsh:
        return TransferThroughNetsh(adapter, prefix, road.code, WlanDirection::Add);
    case RoadKind::NothingSaved:
        break;
    }
    return TraceUnsupported(road.code, "restored");
}

RunOutcome WaitRanOut(const ProfileRoad& road) {
    return road.kind == RoadKind::NothingSaved ? RunOutcome::WaitedWithNoRoad : RunOutcome::WaitedInVain;
}
