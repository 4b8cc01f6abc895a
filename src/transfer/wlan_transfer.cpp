// Windows Vista and 7 keep their wireless profiles where only netsh reaches them, so netsh does
// the work: a backup has it export the connection's profiles into "ProfileBackup" beside the
// tool, a restore hands it every "*.xml" entry of that folder, one "add profile" at a time.
//
// Every folder, file name, connection name and command line here is wide text. The tool is often
// unpacked under a user's profile whose name the ANSI code page cannot spell, and profiles are
// named after networks ("Café ☕", "東京"); through the ANSI calls each such name would arrive
// bent, and netsh would be told of a folder, a file or an interface that does not exist.
#include "transfer/wlan_transfer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outcome/run_outcome.h"
#include "platform/ascii_case.h"
#include "platform/private_access.h"
#include "platform/texts.h"
#include "platform/tool_folder.h"
#include "platform/wide_text.h"
#include "process/redirection.h"
#include "process/run_hidden.h"
#include "report/trace.h"
#include "report/trace_tags.h"
#include "transfer/profile_order.h"
#include "transfer/record_file.h"
#include "transfer/sha256.h"

namespace {

// The folder beside the tool that holds the exports.
const char PROFILE_FOLDER[] = "ProfileBackup";

// The installer removes the adapter as soon as the backup has ended, and an export still starting
// or reading then finds no interface and saves nothing. An export takes a second or two; a minute
// leaves room for a slow machine and still ends a backup whose netsh hangs.
const DWORD EXPORT_WAIT_MS = 60000;
// An add takes netsh well under the pause between two adds; one still running then is waited for
// once the last has started, all of them together for at most this long.
const DWORD ADDS_WAIT_MS = 30000;
// Adds still running when the next one is due. More than this at once (a netsh that hangs on every
// profile) and the oldest is waited for before the next starts.
enum { MAX_RUNNING_ADDS = 16 };

// netsh reads each quoted value up to the next quote.
bool HoldsQuote(const wchar_t* text) { return WideHolds(text, L'"'); }

// One trace line for a command the tool will not start, so the refusal shows in the viewer.
// `name` says which file it concerned; when the line would be too long to arrive whole it is
// left out rather than the line being cut.
void TraceRefusal(const char* what, const wchar_t* name, const char* why) {
    char head[TRACE_TEXT_BYTES];
    char tail[TRACE_TEXT_BYTES];
    int h = std::snprintf(head, sizeof head, TAG_REFUSED "%s for ", what);
    int t = std::snprintf(tail, sizeof tail, ": %s", why);
    if (name != nullptr && h > 0 && t > 0 && static_cast<size_t>(h + t) + WideLength(name) < TRACE_PAYLOAD_BYTES) {
        TraceWithName(head, name, tail);
        return;
    }
    TraceLine(TAG_REFUSED "%s: %s", what, why);
}

// A folder that could not be listed at all: none of its profiles is added.
void TraceListingFailed(DWORD error) {
    TraceLine(TAG_INCOMPLETE "the profile folder could not be listed: error %lu; nothing added",
              static_cast<unsigned long>(error));
}

// Every profile found is still added, but the restore must not look complete when it is not.
void TraceListingCut(DWORD error, int found) {
    TraceLine(TAG_INCOMPLETE "profile listing ended early: error %lu; adding the %d profiles found",
              static_cast<unsigned long>(error), found);
}

void TraceTooLong(const char* what, const wchar_t* name, const char* text, size_t length, int limit) {
    char why[128];
    // The texts are this file's own short words and two numbers: always fits.
    (void)std::snprintf(why, sizeof why, "the %s would be %lu characters, more than %d", text,
                        static_cast<unsigned long>(length), limit);
    TraceRefusal(what, name, why);
}

// The names the search yielded, back to back with their terminators. The first 64 names fit the
// fixed store whatever their length (a found name has at most MAX_PATH characters with its
// terminator), so an ordinary restore takes nothing from the heap. However many more there are,
// every one is still handed to netsh: past 64 the list moves to the heap and grows there, as a
// fixed table would silently drop profiles.
enum { FIXED_NAME_CHARS = 64 * MAX_PATH };

struct NameList {
    wchar_t fixed[FIXED_NAME_CHARS] = {};  // cleared once per restore: a memset beside seconds of pauses
    wchar_t* chars = fixed;
    size_t used = 0;
    size_t capacity = FIXED_NAME_CHARS;

    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() {
        if (chars != fixed) std::free(chars);
    }
};

bool AppendName(NameList& list, const wchar_t* name) {
    size_t length = WideLength(name) + 1;
    if (list.capacity - list.used < length) {
        size_t capacity = list.capacity * 2;
        while (capacity - list.used < length) capacity *= 2;
        bool onHeap = list.chars != list.fixed;
        void* grown =
            onHeap ? std::realloc(list.chars, capacity * sizeof(wchar_t)) : std::malloc(capacity * sizeof(wchar_t));
        if (grown == nullptr) return false;
        if (!onHeap) std::memcpy(grown, list.fixed, list.used * sizeof(wchar_t));
        list.chars = static_cast<wchar_t*>(grown);
        list.capacity = capacity;
    }
    std::memcpy(list.chars + list.used, name, length * sizeof(wchar_t));
    list.used += length;
    return true;
}

// netsh's one shape of command here: <head>="<folder><file>" interface="<connection>". False, with
// the refusal traced, when it would be longer than a command line may be; `name` is the file the
// refusal concerns, if any.
bool BuildNetshCommand(wchar_t (&cmdLine)[COMMAND_CHARS], const char* what, const char* head, const wchar_t* folder,
                       const wchar_t* file, const wchar_t* connectionName, const wchar_t* name) {
    WideLine command(cmdLine, COMMAND_CHARS);
    command.AddAscii(head)
        .AddAscii("=\"")
        .Add(folder)
        .Add(file)
        .AddAscii("\" interface=\"")
        .Add(connectionName)
        .AddAscii("\"");
    if (command.Fits()) return true;
    TraceTooLong(what, name, "command line", command.Length(), COMMAND_CHARS - 1);
    return false;
}

// Where an export is written before it counts: only an export that ended well takes the place of
// the connection's earlier files at the folder's top, the one place a restore adds from. Files of
// earlier exports are kept in a numbered folder of their own under "Earlier", never deleted and
// never added again; folders are never listed by a restore.
const char STAGING_NAME[] = "Exporting";
const char KEPT_NAME[] = "Earlier";
enum { MAX_KEPT_FOLDERS = 9999 };

// Whether a file name begins with "<connection>-", the letters A to Z in either case: netsh names
// each exported file "<connection>-<profile>.xml".
bool NamedForConnection(const wchar_t* name, const wchar_t* connectionName) {
    return MatchesPrefix(name, connectionName) && name[WideLength(connectionName)] == L'-';
}

// Lists the files of `folder` that match `mask` (and, given `connectionName`, are named for that
// connection) into `names`; ERROR_SUCCESS when the listing was read whole (no match is a whole
// listing too).
DWORD ListEntries(const wchar_t* folder, const wchar_t* mask, NameList& names,
                  const wchar_t* connectionName = nullptr) {
    wchar_t pattern[TEXT_CHARS];
    WideLine line(pattern, TEXT_CHARS);
    line.Add(folder).AddAscii("\\").Add(mask);
    if (!line.Fits()) return ERROR_FILENAME_EXCED_RANGE;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : error;
    }
    DWORD error = ERROR_SUCCESS;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (connectionName != nullptr && !NamedForConnection(found.cFileName, connectionName)) continue;
        if (!AppendName(names, found.cFileName)) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    } while (FindNextFileW(search, &found));
    if (error == ERROR_SUCCESS) {
        DWORD last = GetLastError();
        if (last != ERROR_NO_MORE_FILES) error = last;
    }
    FindClose(search);
    return error;
}

// Moves the listed names (the first `count` of them, all by default) from one folder to another;
// the error of the first that did not move. `*moved` counts those that did.
DWORD MoveNames(const NameList& names, const wchar_t* from, const wchar_t* to, size_t* moved = nullptr,
                size_t count = static_cast<size_t>(-1)) {
    if (moved != nullptr) *moved = 0;
    for (size_t at = 0, n = 0; at < names.used && n < count; ++n) {
        const wchar_t* name = names.chars + at;
        at += WideLength(name) + 1;
        wchar_t source[TEXT_CHARS];
        wchar_t dest[TEXT_CHARS];
        WideLine a(source, TEXT_CHARS);
        a.Add(from).AddAscii("\\").Add(name);
        WideLine b(dest, TEXT_CHARS);
        b.Add(to).AddAscii("\\").Add(name);
        if (!a.Fits() || !b.Fits()) return ERROR_FILENAME_EXCED_RANGE;
        if (!MoveFileW(source, dest)) return GetLastError();
        if (moved != nullptr) ++*moved;
    }
    return ERROR_SUCCESS;
}

// Moves every listed name, or, when one does not move, moves back those that did: a restore adds
// only what the folder's top holds, and an export split between two folders is whole in neither.
DWORD MoveAllOrNone(const NameList& names, const wchar_t* from, const wchar_t* to) {
    size_t moved = 0;
    DWORD error = MoveNames(names, from, to, &moved);
    if (error == ERROR_SUCCESS || moved == 0) return error;
    size_t back = 0;
    DWORD undo = MoveNames(names, to, from, &back, moved);
    if (undo != ERROR_SUCCESS)
        TraceLine(TAG_INCOMPLETE "%lu of %lu profile files could not be moved back after a failed move (error %lu)",
                  static_cast<unsigned long>(moved - back), static_cast<unsigned long>(moved),
                  static_cast<unsigned long>(undo));
    return error;
}

// Makes a new numbered folder under "<folder>\Earlier" for files set aside; false when none could be made.
bool MakeKeptFolder(const wchar_t* folder, wchar_t (&kept)[TEXT_CHARS], DWORD* error) {
    wchar_t parent[TEXT_CHARS];
    WideLine p(parent, TEXT_CHARS);
    p.Add(folder).AddAscii("\\").AddAscii(KEPT_NAME);
    if (!p.Fits()) {
        *error = ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    if (!CreateDirectoryW(parent, PrivateAccess().Attributes()) && GetLastError() != ERROR_ALREADY_EXISTS) {
        *error = GetLastError();
        return false;
    }
    for (int n = 1; n <= MAX_KEPT_FOLDERS; ++n) {
        char number[8];
        // At most four digits: always fits.
        (void)std::snprintf(number, sizeof number, "%d", n);
        WideLine k(kept, TEXT_CHARS);
        k.Add(parent).AddAscii("\\").AddAscii(number);
        if (!k.Fits()) {
            *error = ERROR_FILENAME_EXCED_RANGE;
            return false;
        }
        if (CreateDirectoryW(kept, PrivateAccess().Attributes())) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = GetLastError();
            return false;
        }
    }
    *error = ERROR_ALREADY_EXISTS;
    return false;
}

// Sets the listed files of `from` aside into a new kept folder, named in `kept`: all of them or,
// when one does not move, none. Nothing to set aside is success.
DWORD SetAside(const NameList& names, const wchar_t* from, const wchar_t* folder, wchar_t (&kept)[TEXT_CHARS]) {
    kept[0] = L'\0';
    if (names.used == 0) return ERROR_SUCCESS;
    DWORD error = ERROR_SUCCESS;
    if (!MakeKeptFolder(folder, kept, &error)) return error;
    return MoveAllOrNone(names, from, kept);
}

// ---- The saved set: which files a backup of this tool saved, with their SHA-256 ----------------
//
// "<prefix>.saved" beside the exports, UTF-8, one line each, CR LF between them:
//
//   profile-set 1
//   adapter <prefix>          the hardware-ID prefix the backup was run for
//   connection <name>         the connection the profiles were exported from
//   F<TAB><sha256><TAB><file> a file the backup saved, its SHA-256 in lower-case hex
//   end                       the record is whole
//
// A restore adds only the files the record names, and only while their bytes are the bytes that
// were saved: whoever can drop a file into the folder cannot have it added with administrator
// rights. The record is named after the prefix, not the connection, because a reinstall often
// renames the connection ("... 2") while the installer names the adapter as before.
const char SAVED_HEADER[] = "profile-set 1";
const char SAVED_ADAPTER[] = "adapter ";
const char SAVED_CONNECTION[] = "connection ";
const char SAVED_END[] = "end";

// Each entry of a saved set in a NameList: the 64 hex digits of the hash, then the file's name.
enum { HASH_CHARS = SHA256_HEX_CHARS };

// "<folder>\<PREFIX>.saved": the prefix in capitals (hardware IDs match without case), each
// character a file name may not hold, the backslash first, as '#'.
template <size_t N>
bool SavedRecordPath(wchar_t (&path)[N], const wchar_t* folder, const char* prefix) {
    WideLine line(path, N);
    line.Add(folder).AddAscii("\\");
    char one[2] = {};
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        char c = prefix[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '&' || c == '-' || c == '.';
        one[0] = plain ? c : '#';
        line.AddAscii(one);
    }
    line.AddAscii(".saved");
    return prefix[0] != '\0' && line.Fits();
}

// The same text, character for character.
bool SameText(const wchar_t* a, const wchar_t* b) {
    size_t i = 0;
    while (a[i] != L'\0' && a[i] == b[i]) ++i;
    return a[i] == b[i];
}

// "<folder>\<name>"; false when it would not fit. A found file's path may be longer than a path the
// tool builds (a name of 255 characters in a folder of 200): it is given the room of a command line
// that names it, and Windows, not the tool, says whether it opens.
enum { FILE_PATH_CHARS = COMMAND_CHARS };
template <size_t N>
bool JoinPath(wchar_t (&path)[N], const wchar_t* folder, const wchar_t* name) {
    WideLine line(path, N);
    line.Add(folder).AddAscii("\\").Add(name);
    return line.Fits();
}

// The five escapes XML has for itself, undone in place; numeric ones stay as they are.
int Unescape(char* text, int length) {
    static const struct {
        const char* escape;
        char c;
    } escapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    int out = 0;
    for (int i = 0; i < length;) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& e : escapes) {
                int n = static_cast<int>(std::strlen(e.escape));
                if (i + n <= length && std::memcmp(text + i, e.escape, static_cast<size_t>(n)) == 0) {
                    text[out++] = e.c;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) text[out++] = text[i++];
    }
    return out;
}

// The profile's name in a file's first bytes: its first <name> element, which netsh writes as the
// profile's own name (the SSID's <name> comes after it).
bool ProfileNameIn(char* head, size_t used, wchar_t (&name)[TEXT_CHARS]) {
    const char open[] = "<name>";
    const char close[] = "</name>";
    size_t at = 0;
    while (at + sizeof open - 1 <= used && std::memcmp(head + at, open, sizeof open - 1) != 0) ++at;
    if (at + sizeof open - 1 > used) return false;
    size_t start = at + sizeof open - 1;
    size_t end = start;
    while (end + sizeof close - 1 <= used && std::memcmp(head + end, close, sizeof close - 1) != 0) ++end;
    if (end + sizeof close - 1 > used || end == start) return false;
    int length = Unescape(head + start, static_cast<int>(end - start));
    int chars = MultiByteToWideChar(CP_UTF8, 0, head + start, length, name, TEXT_CHARS - 1);
    if (chars <= 0) return false;
    name[chars] = L'\0';
    return true;
}

// Reads a profile file whole: its SHA-256 and, when it names one, its profile's name.
DWORD ReadProfileFile(const wchar_t* path, char (&hex)[SHA256_HEX_CHARS + 1], wchar_t (&profile)[TEXT_CHARS],
                      bool* named) {
    *named = false;
    ScopedFile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return GetLastError();
    Sha256 hash;
    char head[4096];
    size_t headUsed = 0;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            DWORD error = GetLastError();
            return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
        }
        if (got == 0) break;
        hash.Add(buffer, got);
        size_t keep = sizeof head - headUsed < got ? sizeof head - headUsed : got;
        std::memcpy(head + headUsed, buffer, keep);
        headUsed += keep;
    }
    unsigned char digest[SHA256_BYTES];
    hash.Finish(digest);
    Sha256Hex(digest, hex);
    *named = ProfileNameIn(head, headUsed, profile);
    return ERROR_SUCCESS;
}

// The profile of a file that names none: netsh names each file "<connection>-<profile>.xml".
void ProfileFromFileName(const wchar_t* fileName, const wchar_t* connectionName, wchar_t (&profile)[TEXT_CHARS]) {
    const wchar_t* start =
        NamedForConnection(fileName, connectionName) ? fileName + WideLength(connectionName) + 1 : fileName;
    size_t length = WideLength(start);
    if (length >= 4 && MatchesPrefix(start + length - 4, L".xml")) length -= 4;
    WideLine(profile, TEXT_CHARS).Add(start, length);
}

enum class RecordState { Missing, Whole, CutShort, NotOurs, Unreadable };

// Reads the adapter's record: each saved file into `entries` (hash, then name), the connection it
// was saved from into `connection`. A record that does not begin as ours, or was made for
// another prefix, is NotOurs and yields nothing.
RecordState ReadSavedRecord(const wchar_t* path, const char* prefix, NameList& entries,
                            wchar_t (&connection)[TEXT_CHARS], DWORD* error) {
    connection[0] = L'\0';
    ScopedFile file(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return *error == ERROR_FILE_NOT_FOUND || *error == ERROR_PATH_NOT_FOUND ? RecordState::Missing
                                                                                : RecordState::Unreadable;
    }
    LineReader reader(file.Get());
    char line[RECORD_LINE_BYTES] = {};
    int length = 0;
    // A read that failed says so with its error; a record that reads whole and is not ours is not ours.
    bool header = reader.Next(line, &length) && std::strcmp(line, SAVED_HEADER) == 0;
    const size_t a = sizeof SAVED_ADAPTER - 1;
    bool adapter = header && reader.Next(line, &length) && std::strncmp(line, SAVED_ADAPTER, a) == 0 &&
                   std::strlen(line) - a == std::strlen(prefix) && MatchesPrefix(line + a, prefix);
    if (!adapter) {
        *error = reader.Error();
        return *error != ERROR_SUCCESS ? RecordState::Unreadable : RecordState::NotOurs;
    }
    while (reader.Next(line, &length)) {
        if (std::strcmp(line, SAVED_END) == 0) return RecordState::Whole;
        const size_t c = sizeof SAVED_CONNECTION - 1;
        if (std::strncmp(line, SAVED_CONNECTION, c) == 0) {
            int chars =
                MultiByteToWideChar(CP_UTF8, 0, line + c, length - static_cast<int>(c), connection, TEXT_CHARS - 1);
            connection[chars > 0 ? chars : 0] = L'\0';
            continue;
        }
        // F, a tab, 64 hex digits, a tab and a name: anything else is a line a later version added.
        if (length < 3 + HASH_CHARS + 1 || line[0] != 'F' || line[1] != '\t' || line[2 + HASH_CHARS] != '\t') continue;
        wchar_t entry[HASH_CHARS + TEXT_CHARS];
        bool hex = true;
        for (int i = 0; i < HASH_CHARS; ++i) {
            char d = line[2 + i];
            hex = hex && ((d >= '0' && d <= '9') || (d >= 'a' && d <= 'f'));
            entry[i] = static_cast<wchar_t>(d);
        }
        int chars = MultiByteToWideChar(CP_UTF8, 0, line + 3 + HASH_CHARS, length - 3 - HASH_CHARS, entry + HASH_CHARS,
                                        TEXT_CHARS - 1);
        // A file line that cannot be read is a saved file that cannot be vouched for: the record
        // as a whole is not trusted, rather than that one file being taken for a stranger's.
        if (!hex || chars <= 0) {
            *error = chars <= 0 && GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_DATA;
            return RecordState::Unreadable;
        }
        entry[HASH_CHARS + chars] = L'\0';
        if (!AppendName(entries, entry)) {
            *error = ERROR_NOT_ENOUGH_MEMORY;
            return RecordState::Unreadable;
        }
    }
    *error = reader.TooLong() ? ERROR_INVALID_DATA : reader.Error();
    return RecordState::CutShort;
}

// The entry of a saved set that names `fileName`, or null.
wchar_t* FindSaved(NameList& entries, const wchar_t* fileName) {
    for (size_t at = 0; at < entries.used;) {
        wchar_t* entry = entries.chars + at;
        at += WideLength(entry) + 1;
        if (SameText(entry + HASH_CHARS, fileName)) return entry;
    }
    return nullptr;
}

// Writes the adapter's record afresh: the older one is removed first, so that a record is never a
// mix of two backups; one cut short by a kill is read as cut short.
DWORD WriteSavedRecord(const wchar_t* path, const WlanAdapter& adapter, const NameList& saved) {
    if (!DeleteFileW(path)) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return error;
    }
    ScopedFile file(CreateFileW(path, FILE_APPEND_DATA, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return GetLastError();
    char line[RECORD_LINE_BYTES];
    int n = std::snprintf(line, sizeof line, "%s\r\n%s%s\r\n%s", SAVED_HEADER, SAVED_ADAPTER, adapter.prefix,
                          SAVED_CONNECTION);
    bool written = n > 0 && static_cast<size_t>(n) < sizeof line && WriteAll(file.Get(), line, static_cast<size_t>(n));
    int bytes = WideCharToMultiByte(CP_UTF8, 0, adapter.connection, static_cast<int>(WideLength(adapter.connection)),
                                    line, RECORD_LINE_BYTES - 2, nullptr, nullptr);
    written = written && bytes >= 0;
    if (written) {
        line[bytes] = '\r';
        line[bytes + 1] = '\n';
        written = WriteAll(file.Get(), line, static_cast<size_t>(bytes) + 2);
    }
    for (size_t at = 0; written && at < saved.used;) {
        const wchar_t* entry = saved.chars + at;
        at += WideLength(entry) + 1;
        line[0] = 'F';
        line[1] = '\t';
        for (int i = 0; i < HASH_CHARS; ++i) line[2 + i] = static_cast<char>(entry[i]);
        line[2 + HASH_CHARS] = '\t';
        const int head = 3 + HASH_CHARS;
        int name = WideCharToMultiByte(CP_UTF8, 0, entry + HASH_CHARS, static_cast<int>(WideLength(entry + HASH_CHARS)),
                                       line + head, RECORD_LINE_BYTES - head - 2, nullptr, nullptr);
        if (name <= 0) {
            written = false;
            break;
        }
        line[head + name] = '\r';
        line[head + name + 1] = '\n';
        written = WriteAll(file.Get(), line, static_cast<size_t>(head + name) + 2);
    }
    if (written) written = WriteAll(file.Get(), "end\r\n", 5);
    if (written) return ERROR_SUCCESS;
    DWORD error = GetLastError();
    file.Close();  // before the half-written record is removed
    DeleteFileW(path);
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// What the export is checked against: the profile names read from the exported files.
struct ServiceCheck {
    const NameList* exported;
    const wchar_t* connection;
    int missing;
};

void CheckOneListed(const wchar_t* name, void* context) {
    ServiceCheck* check = static_cast<ServiceCheck*>(context);
    for (size_t at = 0; at < check->exported->used;) {
        const wchar_t* profile = check->exported->chars + at;
        at += WideLength(profile) + 1;
        if (SameText(profile, name)) return;  // profile names match with case, as the service compares them
    }
    ++check->missing;
    char tail[TRACE_TEXT_BYTES];
    // Fixed words: always fits.
    (void)std::snprintf(tail, sizeof tail, " is in the WLAN service's list, and netsh exported no file of it");
    if (WideLength(name) + sizeof TAG_NOT_SAVED + std::strlen(tail) < TRACE_PAYLOAD_BYTES)
        TraceWithName(TAG_NOT_SAVED "", name, tail);
    else
        TraceLine(TAG_NOT_SAVED "a profile%s", tail);
}

// Every profile the service lists for the interface, group policy's left out, must have come with
// the export. False when one did not, each named; a list that cannot be read is said, and checks
// nothing.
bool CheckAgainstService(const WlanAdapter& adapter, const NameList& exported) {
    ServiceCheck check = {&exported, adapter.connection, 0};
    const char* why = "";
    DWORD error = ERROR_SUCCESS;
    if (!ListUserProfiles(adapter.interfaceGuid, CheckOneListed, &check, &why, &error)) {
        char tail[TRACE_TEXT_BYTES];
        // Fixed words, a short reason and a number: always fits.
        (void)std::snprintf(tail, sizeof tail, " is not checked against the WLAN service's list: %s (error %lu)", why,
                            static_cast<unsigned long>(error));
        TraceWithName(TAG_NOT_CHECKED "the export of ", adapter.connection, tail);
        return true;
    }
    return check.missing == 0;
}

// Adds to `earlier` the files at the folder's top that the adapter's last record names and that
// are not in it yet: the set an earlier backup saved, whatever its connection was called then.
DWORD AddRecordedFiles(const wchar_t* folder, const wchar_t* recordPath, const char* prefix, NameList& earlier) {
    NameList recorded;
    wchar_t connection[TEXT_CHARS];
    DWORD error = ERROR_SUCCESS;
    RecordState state = ReadSavedRecord(recordPath, prefix, recorded, connection, &error);
    if (state == RecordState::Unreadable) return error;
    for (size_t at = 0; at < recorded.used;) {
        const wchar_t* name = recorded.chars + at + HASH_CHARS;
        at += WideLength(recorded.chars + at) + 1;
        bool listed = false;
        for (size_t e = 0; e < earlier.used && !listed;) {
            listed = SameText(earlier.chars + e, name);
            e += WideLength(earlier.chars + e) + 1;
        }
        wchar_t path[TEXT_CHARS];
        if (listed || !JoinPath(path, folder, name)) continue;
        DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        if (!AppendName(earlier, name)) return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_SUCCESS;
}

// Always false: the step left the export unpublished.
bool TraceStagingFailed(const char* step, DWORD error) {
    TraceLine(TAG_INCOMPLETE "the export could not be %s (error %lu); the profile folder keeps the earlier files", step,
              static_cast<unsigned long>(error));
    return false;
}

RunOutcome StagingFailed(const char* step, DWORD error) {
    TraceStagingFailed(step, error);
    return RunOutcome::PartlyDone;
}

// A fresh, empty staging folder: one left by an export that was killed keeps its files, set aside.
bool PrepareStaging(const wchar_t* folder, const wchar_t* staging) {
    if (CreateDirectoryW(staging, PrivateAccess().Attributes())) return true;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        NameList left;
        error = ListEntries(staging, L"*", left);
        if (error == ERROR_SUCCESS) {
            wchar_t kept[TEXT_CHARS];
            error = SetAside(left, staging, folder, kept);
        }
        if (error == ERROR_SUCCESS) return true;
    }
    return TraceStagingFailed("prepared", error);
}

// The export ended well. Its files are read (each one's hash, and the profile it holds) and checked
// against the service's list before anything moves; an export that holds no profile displaces
// nothing. Otherwise the adapter's earlier files at the top (the connection's, and those its last
// record names) are set aside, the new ones take their place, and the record says what they are.
// A step that fails leaves the earlier files where they were whenever it can.
RunOutcome SaveExport(const wchar_t* folder, const wchar_t* staging, const WlanAdapter& adapter, bool* replaced) {
    NameList fresh;
    DWORD error = ListEntries(staging, L"*.xml", fresh);
    if (error != ERROR_SUCCESS) return StagingFailed("listed", error);
    wchar_t recordPath[FILE_PATH_CHARS];
    if (!SavedRecordPath(recordPath, folder, adapter.prefix))
        return StagingFailed("recorded under the prefix's name", ERROR_FILENAME_EXCED_RANGE);
    NameList saved;     // each file's hash and name, for the record
    NameList profiles;  // the profile each file holds, for the check
    for (size_t at = 0; at < fresh.used;) {
        const wchar_t* name = fresh.chars + at;
        at += WideLength(name) + 1;
        wchar_t path[FILE_PATH_CHARS];
        char hex[SHA256_HEX_CHARS + 1];
        wchar_t profile[TEXT_CHARS];
        bool named = false;
        error =
            JoinPath(path, staging, name) ? ReadProfileFile(path, hex, profile, &named) : ERROR_FILENAME_EXCED_RANGE;
        if (error != ERROR_SUCCESS) return StagingFailed("read", error);
        if (!named) ProfileFromFileName(name, adapter.connection, profile);
        wchar_t entry[HASH_CHARS + TEXT_CHARS];
        WideLine(entry, HASH_CHARS + TEXT_CHARS).AddAscii(hex).Add(name);
        if (!AppendName(saved, entry) || !AppendName(profiles, profile))
            return StagingFailed("read", ERROR_NOT_ENOUGH_MEMORY);
    }
    bool whole = CheckAgainstService(adapter, profiles);
    if (fresh.used == 0) {
        RemoveDirectoryW(staging);
        if (!whole) return RunOutcome::PartlyDone;
        // As after a restart with the adapter still empty: the last set that held profiles is
        // what a restore must find, so it stays where it is.
        TraceWithName(TAG_NO_PROFILES "netsh exported no profile of ", adapter.connection,
                      "; the files an earlier backup saved stay in place");
        return RunOutcome::NoProfiles;
    }
    // That is how the adapter's earlier files are known: by the name netsh gives them, and by the
    // adapter's last record, which still names them after the connection was renamed.
    NameList earlier;
    wchar_t kept[TEXT_CHARS];
    error = ListEntries(folder, L"*.xml", earlier, adapter.connection);
    if (error == ERROR_SUCCESS) error = AddRecordedFiles(folder, recordPath, adapter.prefix, earlier);
    if (error == ERROR_SUCCESS) error = SetAside(earlier, folder, folder, kept);
    if (error != ERROR_SUCCESS) return StagingFailed("put in place of the earlier one", error);
    error = MoveAllOrNone(fresh, staging, folder);
    if (error != ERROR_SUCCESS) {
        // The earlier files go back to the top and their record stays as it was, so that a restore
        // still finds one whole set that its record vouches for.
        DWORD undo = earlier.used == 0 ? ERROR_SUCCESS : MoveNames(earlier, kept, folder);
        TraceLine(TAG_INCOMPLETE "the exported files could not all be moved into the profile folder (error %lu)%s",
                  static_cast<unsigned long>(error),
                  undo == ERROR_SUCCESS ? "; the profile folder keeps the earlier files" : "");
        return RunOutcome::PartlyDone;
    }
    if (replaced != nullptr) *replaced = true;
    // Empty now; one that cannot be removed is emptied again by the next export.
    RemoveDirectoryW(staging);
    // The record of what is now at the top, which a restore vouches each file by.
    error = WriteSavedRecord(recordPath, adapter, saved);
    if (error != ERROR_SUCCESS) {
        TraceLine(TAG_NOT_SAVED
                  "the record of the saved files could not be written (error %lu); a restore adds none "
                  "of them",
                  static_cast<unsigned long>(error));
        return RunOutcome::PartlyDone;
    }
    return whole ? RunOutcome::Done : RunOutcome::PartlyDone;
}

// Every way in which the export did not run to its end saves less than the adapter has: partly done.
RunOutcome ExportProfiles(const WlanAdapter& adapter, const wchar_t* exePath, size_t dirLength, bool redirectionOff,
                          bool* replaced) {
    const wchar_t* connectionName = adapter.connection;
    const char* what = "netsh wlan export profile";
    wchar_t folder[TEXT_CHARS];
    WideLine folderLine(folder, TEXT_CHARS);
    folderLine.Add(exePath, dirLength).AddAscii("\\").AddAscii(PROFILE_FOLDER);
    if (!folderLine.Fits()) {
        TraceTooLong(what, nullptr, "folder path", folderLine.Length(), TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    if (HoldsQuote(connectionName)) {
        TraceRefusal(what, nullptr, "the connection name holds a double quote");
        return RunOutcome::PartlyDone;
    }
    // The longest path the export's own steps build is the search for what netsh wrote: when it
    // fits, so does the staging folder.
    wchar_t staging[TEXT_CHARS];
    wchar_t stagingPattern[TEXT_CHARS];
    WideLine patternLine(stagingPattern, TEXT_CHARS);
    patternLine.Add(folder).AddAscii("\\").AddAscii(STAGING_NAME).AddAscii("\\*.xml");
    if (!patternLine.Fits()) {
        TraceTooLong(what, nullptr, "export folder's search pattern", patternLine.Length(), TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    WideLine(staging, TEXT_CHARS).Add(folder).AddAscii("\\").AddAscii(STAGING_NAME);
    wchar_t cmdLine[COMMAND_CHARS];
    if (!BuildNetshCommand(cmdLine, what, "netsh wlan export profile folder", staging, L"", connectionName, nullptr))
        return RunOutcome::PartlyDone;

    // Installers and zip tools often drop empty folders; netsh would then have nowhere to write,
    // and the uninstall that follows would take the profiles with it. An existing folder is left
    // as it is (the tool never empties it, nor changes who may write there). One the tool makes,
    // and every folder it makes inside, only Administrators and SYSTEM may write to: a profile
    // planted there would be added with administrator rights.
    if (CreateDirectoryW(folder, PrivateAccess().Attributes())) {
        TraceWithName(TAG_CREATED "the profile folder ", folder, ", which was missing");
    } else {
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS) {
            char tail[96];
            // Ten digits and fixed words: always fits.
            (void)std::snprintf(tail, sizeof tail, " was missing and could not be made: error %lu",
                                static_cast<unsigned long>(error));
            TraceWithName(TAG_NOT_SAVED "the profile folder ", folder, tail);
            // Nothing was saved, and the uninstall that follows takes every profile.
            return RunOutcome::PartlyDone;
        }
    }

    if (!PrepareStaging(folder, staging)) return RunOutcome::PartlyDone;
    // An export that could not start or had not ended when the wait did may have saved nothing:
    // the earlier files stay in place. Redirection is off only while netsh is found and started.
    if (!RunHiddenAndWait(cmdLine, EXPORT_WAIT_MS, redirectionOff)) return RunOutcome::PartlyDone;
    return SaveExport(folder, staging, adapter, replaced);
}

// One line naming the file an add concerned: "<head><file><tail>", or without the file when the
// line would be too long to arrive whole.
void TraceAddLine(const char* head, const wchar_t* fileName, const char* tail) {
    if (std::strlen(head) + std::strlen(tail) + WideLength(fileName) < TRACE_PAYLOAD_BYTES) {
        TraceWithName(head, fileName, tail);
        return;
    }
    TraceLine("%sa profile file%s", head, tail);
}

// An add that was started: its process and where its file's name lies in the list.
struct RunningAdd {
    HANDLE process;
    const wchar_t* fileName;
};

// Reads how one add ended, given what the wait for it (of at most `waitMs`) answered, and closes
// its handle. netsh's add ends with 1 when, for one, the file is not a profile or the interface is
// not there: the profile is then not back, and the installer must hear of it.
void FinishAdd(const RunningAdd& add, DWORD waited, DWORD waitMs, WorkTally& tally) {
    DWORD exitCode = 0;
    char tail[96];
    if (waited == WAIT_TIMEOUT) {
        tally.LeftUndone();
        // Ten digits and fixed words: always fits.
        (void)std::snprintf(tail, sizeof tail, " was still running after %lu ms; no longer waited for",
                            static_cast<unsigned long>(waitMs));
        TraceAddLine(TAG_TIMEOUT "netsh wlan add profile of ", add.fileName, tail);
    } else if (waited != WAIT_OBJECT_0) {
        tally.LeftUndone();
        (void)std::snprintf(tail, sizeof tail, " could not be waited for (error %lu); it may still be running",
                            static_cast<unsigned long>(GetLastError()));
        TraceAddLine(TAG_WAIT "netsh wlan add profile of ", add.fileName, tail);
    } else if (!GetExitCodeProcess(add.process, &exitCode)) {
        tally.LeftUndone();
        (void)std::snprintf(tail, sizeof tail, " ended, and its exit code could not be read (error %lu)",
                            static_cast<unsigned long>(GetLastError()));
        TraceAddLine(TAG_EXIT_CODE "netsh wlan add profile of ", add.fileName, tail);
    } else if (exitCode != 0) {
        tally.LeftUndone();
        (void)std::snprintf(tail, sizeof tail, " ended with exit code %lu: the profile may not be back",
                            static_cast<unsigned long>(exitCode));
        TraceAddLine(TAG_EXIT_CODE "netsh wlan add profile of ", add.fileName, tail);
    } else {
        tally.Handled();
    }
    CloseHandle(add.process);
}

// Builds and starts the add command for one file. False when it was refused; `process` is the
// started add's handle, null when it was refused or did not start. `tally` counts a refusal or a
// start that failed as left undone; how a started add ended is counted once it is read.
bool AddProfile(const wchar_t* folderPrefix, const wchar_t* fileName, const wchar_t* connectionName, WorkTally& tally,
                HANDLE* process) {
    *process = NULL;
    const char* what = "netsh wlan add profile";
    if (HoldsQuote(fileName)) {
        TraceRefusal(what, fileName, "the file name holds a double quote");
        tally.LeftUndone();
        return false;
    }
    if (HoldsQuote(connectionName)) {
        TraceRefusal(what, fileName, "the connection name holds a double quote");
        tally.LeftUndone();
        return false;
    }
    wchar_t cmdLine[COMMAND_CHARS];
    if (!BuildNetshCommand(cmdLine, what, "netsh wlan add profile filename", folderPrefix, fileName, connectionName,
                           fileName)) {
        tally.LeftUndone();
        return false;
    }
    *process = RunHiddenKept(cmdLine);
    if (*process == NULL) tally.LeftUndone();
    return true;
}

// The adapter's record as a restore reads it, said in one line when it cannot vouch for every file:
// no record (a backup of an older version, or none at all), one not ours, or one cut short.
RecordState ReadRecordForRestore(const wchar_t* folder, const char* prefix, NameList& recorded,
                                 wchar_t (&connection)[TEXT_CHARS]) {
    wchar_t path[FILE_PATH_CHARS];
    DWORD error = ERROR_SUCCESS;
    RecordState state = SavedRecordPath(path, folder, prefix)
                            ? ReadSavedRecord(path, prefix, recorded, connection, &error)
                            : RecordState::Missing;
    switch (state) {
    case RecordState::Whole:
        break;
    case RecordState::Missing:
        TraceLine(TAG_INCOMPLETE "no record of a backup of %s names the profile files; none is added", prefix);
        break;
    case RecordState::NotOurs:
        TraceLine(TAG_INCOMPLETE "the record of the saved files is not one this tool wrote for %s; no file is added",
                  prefix);
        break;
    case RecordState::Unreadable:
        TraceLine(TAG_INCOMPLETE "the record of the saved files could not be read (error %lu); no file is added",
                  static_cast<unsigned long>(error));
        break;
    case RecordState::CutShort:
        TraceLine(TAG_INCOMPLETE
                  "the record of the saved files ends early (error %lu); only the files it names are added",
                  static_cast<unsigned long>(error));
        break;
    }
    return state;
}

// Whether a found file is the one the backup saved: named in the record with the same SHA-256.
// Each refusal is one line; a file the record does not name is a stranger's (or an older
// connection's) and leaves the restore whole, a saved file that changed does not.
bool CheckedOut(const wchar_t* folder, const wchar_t* fileName, NameList& recorded, WorkTally& tally) {
    wchar_t* entry = FindSaved(recorded, fileName);
    if (entry == nullptr) {
        TraceAddLine(TAG_NOT_ADDED "", fileName, ": no backup of this adapter saved it");
        return false;
    }
    wchar_t path[FILE_PATH_CHARS];
    char hex[SHA256_HEX_CHARS + 1];
    wchar_t profile[TEXT_CHARS];
    bool named = false;
    DWORD error =
        JoinPath(path, folder, fileName) ? ReadProfileFile(path, hex, profile, &named) : ERROR_FILENAME_EXCED_RANGE;
    bool same = error == ERROR_SUCCESS;
    for (int i = 0; same && i < HASH_CHARS; ++i) same = entry[i] == static_cast<wchar_t>(hex[i]);
    entry[0] = L'*';  // found: the hash is no longer needed, and the mark is no hex digit
    if (same) return true;
    tally.LeftUndone();
    char tail[96];
    if (error != ERROR_SUCCESS)
        // Ten digits and fixed words: always fits.
        (void)std::snprintf(tail, sizeof tail, " could not be read to check it (error %lu); not added",
                            static_cast<unsigned long>(error));
    else
        (void)std::snprintf(tail, sizeof tail, " is not the file the backup saved (its SHA-256 differs); not added");
    TraceAddLine(TAG_INCOMPLETE "", fileName, tail);
    return false;
}

// The recorded files the folder no longer holds: the restore is not whole.
void TraceRecordedMissing(const NameList& recorded, WorkTally& tally) {
    for (size_t at = 0; at < recorded.used;) {
        const wchar_t* entry = recorded.chars + at;
        at += WideLength(entry) + 1;
        if (entry[0] == L'*') continue;
        tally.LeftUndone();
        TraceAddLine(TAG_INCOMPLETE "", entry + HASH_CHARS,
                     " is in the record of the last backup and not in the profile folder");
    }
}

RunOutcome AddProfiles(const WlanAdapter& adapter, const wchar_t* exePath, size_t dirLength, bool redirectionOff,
                       DWORD pauseMs, wchar_t (&savedConnection)[TEXT_CHARS]) {
    const wchar_t* connectionName = adapter.connection;
    // The pattern is the folder prefix and "*.xml": when it fits, so does the prefix.
    wchar_t folderPrefix[TEXT_CHARS];
    wchar_t pattern[TEXT_CHARS];
    WideLine patternLine(pattern, TEXT_CHARS);
    patternLine.Add(exePath, dirLength + 1).AddAscii(PROFILE_FOLDER).AddAscii("\\*.xml");
    if (!patternLine.Fits()) {
        TraceTooLong("profile search", nullptr, "search pattern", patternLine.Length(), TEXT_CHARS - 1);
        return RunOutcome::PartlyDone;
    }
    WideLine(folderPrefix, TEXT_CHARS).Add(exePath, dirLength + 1).AddAscii(PROFILE_FOLDER).AddAscii("\\");

    // The search, every add command and every pause run with redirection off, so that netsh and
    // the folder are the 64-bit system's.
    ScopedRedirectionOff redirection(redirectionOff);

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        // No folder, or no profile in it, is a restore with nothing to do; any other answer is a
        // folder that could not be read, and its profiles are not added.
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_NO_MORE_FILES) {
            wchar_t folder[TEXT_CHARS];
            WideLine(folder, TEXT_CHARS).Add(folderPrefix, WideLength(folderPrefix) - 1);
            TraceWithName(TAG_NO_PROFILES "no *.xml file in ", folder, "; nothing to add");
            return RunOutcome::NoProfiles;
        }
        TraceListingFailed(error);
        return RunOutcome::PartlyDone;
    }
    // Directories named like "x.xml" are taken as well: what the entries are is netsh's affair.
    NameList names;
    int listed = 0;
    DWORD listingError = 0;
    do {
        if (!AppendName(names, found.cFileName)) {
            listingError = ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        ++listed;
    } while (FindNextFileW(search, &found));
    // Only "no more files" ends a listing whole; any other failure leaves entries unseen.
    if (listingError == 0) {
        DWORD error = GetLastError();
        if (error != ERROR_NO_MORE_FILES) listingError = error;
    }
    FindClose(search);
    WorkTally tally;
    if (listingError != 0) {
        TraceListingCut(listingError, listed);
        tally.LeftUndone();
    }
    wchar_t folder[TEXT_CHARS];
    WideLine(folder, TEXT_CHARS).Add(folderPrefix, WideLength(folderPrefix) - 1);
    NameList recorded;
    wchar_t recordedConnection[TEXT_CHARS];
    RecordState record = ReadRecordForRestore(folder, adapter.prefix, recorded, recordedConnection);
    if (record != RecordState::Whole) tally.LeftUndone();
    if (record == RecordState::Whole) WideLine(savedConnection, TEXT_CHARS).Add(recordedConnection);

    // The last one found goes first. A refused command has no netsh to wait for. After its pause an
    // add has usually ended, and its exit code is read then; one still running is read once the
    // last add has started, so that the adds keep their pace.
    RunningAdd running[MAX_RUNNING_ADDS];
    int stillRunning = 0;
    size_t end = names.used;
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && names.chars[start - 1] != L'\0') --start;
        HANDLE process = NULL;
        if (CheckedOut(folder, names.chars + start, recorded, tally) &&
            AddProfile(folderPrefix, names.chars + start, connectionName, tally, &process))
            Sleep(pauseMs);
        if (process != NULL) {
            RunningAdd add = {process, names.chars + start};
            DWORD waited = WaitForSingleObject(process, 0);
            if (waited != WAIT_TIMEOUT) {
                FinishAdd(add, waited, 0, tally);
            } else {
                if (stillRunning == MAX_RUNNING_ADDS) {
                    FinishAdd(running[0], WaitForSingleObject(running[0].process, ADDS_WAIT_MS), ADDS_WAIT_MS, tally);
                    for (int i = 1; i < stillRunning; ++i) running[i - 1] = running[i];
                    --stillRunning;
                }
                running[stillRunning++] = add;
            }
        }
        end = start;
    }
    if (listingError == 0) TraceRecordedMissing(recorded, tally);
    // The run ends only when every add has ended or the one shared wait is over.
    DWORD waitStart = GetTickCount();
    for (int i = 0; i < stillRunning; ++i) {
        DWORD spent = GetTickCount() - waitStart;
        DWORD left = spent < ADDS_WAIT_MS ? ADDS_WAIT_MS - spent : 0;
        FinishAdd(running[i], WaitForSingleObject(running[i].process, left), left, tally);
    }
    return tally.Outcome();
}

}  // namespace

RunOutcome TransferWlanProfiles(WlanDirection direction, const WlanAdapter& adapter, bool redirectionOff,
                                DWORD addPauseMs, WlanTransferNotes* notes) {
    WlanTransferNotes ignored;
    if (notes == nullptr) notes = &ignored;
    notes->savedSetReplaced = false;
    notes->savedConnection[0] = L'\0';
    // The profile folder lies beside the executable. A path cut to the buffer, or none at all,
    // would point netsh at some other folder.
    wchar_t exePath[TEXT_CHARS] = {};
    size_t dirLength = ReadToolFolder(exePath);
    if (dirLength == 0) {
        TraceRefusal("netsh profile transfer", nullptr, "the executable's path could not be read whole");
        return RunOutcome::PartlyDone;
    }
    --dirLength;  // up to the last backslash, which is left out
    // Windows allows no double quote in a path; one here would end the quoted folder or file
    // value early and hand netsh a different command.
    for (size_t i = 0; i < dirLength; ++i) {
        if (exePath[i] == L'"') {
            TraceRefusal("netsh profile transfer", nullptr, "the executable's folder path holds a double quote");
            return RunOutcome::PartlyDone;
        }
    }

    return direction == WlanDirection::Export
               ? ExportProfiles(adapter, exePath, dirLength, redirectionOff, &notes->savedSetReplaced)
               : AddProfiles(adapter, exePath, dirLength, redirectionOff, addPauseMs, notes->savedConnection);
}

bool ReadProfileFolder(wchar_t (&folder)[TEXT_CHARS]) {
    size_t dirLength = ReadToolFolder(folder);
    if (dirLength == 0) return false;
    WideLine line(folder + dirLength, TEXT_CHARS - dirLength);
    line.AddAscii(PROFILE_FOLDER);
    return line.Fits();
}
