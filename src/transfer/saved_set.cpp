// The saved set's record: its path, its writer and, beside it, its reader.
#include "transfer/saved_set.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/handles.h"
#include "platform/wide_text.h"
#include "transfer/record_file.h"

namespace {

const char SAVED_HEADER[] = "profile-set 1";
const char SAVED_ADAPTER[] = "adapter ";
const char SAVED_CONNECTION[] = "connection ";
const char SAVED_END[] = "end";

// The header, the adapter line and the connection line, each with its CR LF.
bool WriteHead(HANDLE file, const char* prefix, const wchar_t* connection) {
    char line[RECORD_LINE_BYTES];
    int n = std::snprintf(line, sizeof line, "%s\r\n%s%s\r\n%s", SAVED_HEADER, SAVED_ADAPTER, prefix, SAVED_CONNECTION);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof line || !WriteAll(file, line, static_cast<size_t>(n))) return false;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, connection, static_cast<int>(WideLength(connection)), line,
                                    RECORD_LINE_BYTES - 2, nullptr, nullptr);
    if (bytes < 0) return false;
    line[bytes] = '\r';
    line[bytes + 1] = '\n';
    return WriteAll(file, line, static_cast<size_t>(bytes) + 2);
}

// "F<TAB><hash><TAB><name>" and CR LF for one entry (hash, then name).
bool WriteFileLine(HANDLE file, const wchar_t* entry) {
    char line[RECORD_LINE_BYTES];
    line[0] = 'F';
    line[1] = '\t';
    for (int i = 0; i < HASH_CHARS; ++i) line[2 + i] = static_cast<char>(entry[i]);
    line[2 + HASH_CHARS] = '\t';
    const int head = 3 + HASH_CHARS;
    int name = WideCharToMultiByte(CP_UTF8, 0, entry + HASH_CHARS, static_cast<int>(WideLength(entry + HASH_CHARS)),
                                   line + head, RECORD_LINE_BYTES - head - 2, nullptr, nullptr);
    if (name <= 0) return false;
    line[head + name] = '\r';
    line[head + name + 1] = '\n';
    return WriteAll(file, line, static_cast<size_t>(head + name) + 2);
}

// Whether the record begins as ours, for `prefix`. A read that failed says so with its error; a
// record that reads whole and is not ours is not ours.
RecordState ReadHead(LineReader& reader, const char* prefix, DWORD* error) {
    char line[RECORD_LINE_BYTES] = {};
    int length = 0;
    bool header = reader.Next(line, &length) && std::strcmp(line, SAVED_HEADER) == 0;
    const size_t a = sizeof SAVED_ADAPTER - 1;
    bool adapter = header && reader.Next(line, &length) && std::strncmp(line, SAVED_ADAPTER, a) == 0 &&
                   std::strlen(line) - a == std::strlen(prefix) && MatchesPrefix(line + a, prefix);
    if (adapter) return RecordState::Whole;
    *error = reader.Error();
    return *error != ERROR_SUCCESS ? RecordState::Unreadable : RecordState::NotOurs;
}

// One file line into `entries`. True for a line that is no file line (one a later version added);
// false, with `*error`, for a file line that cannot be read: a saved file that cannot be vouched
// for, so the record as a whole is not trusted, rather than that one file being taken for a
// stranger's.
bool ReadFileLine(const char* line, int length, NameList& entries, DWORD* error) {
    if (length < 3 + HASH_CHARS + 1 || line[0] != 'F' || line[1] != '\t' || line[2 + HASH_CHARS] != '\t') return true;
    wchar_t entry[HASH_CHARS + TEXT_CHARS];
    bool hex = true;
    for (int i = 0; i < HASH_CHARS; ++i) {
        char d = line[2 + i];
        hex = hex && ((d >= '0' && d <= '9') || (d >= 'a' && d <= 'f'));
        entry[i] = static_cast<wchar_t>(d);
    }
    int chars = MultiByteToWideChar(CP_UTF8, 0, line + 3 + HASH_CHARS, length - 3 - HASH_CHARS, entry + HASH_CHARS,
                                    TEXT_CHARS - 1);
    if (!hex || chars <= 0) {
        *error = chars <= 0 && GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_DATA;
        return false;
    }
    entry[HASH_CHARS + chars] = L'\0';
    if (AppendName(entries, entry)) return true;
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
}

}  // namespace

bool SavedRecordPath(wchar_t (&path)[FILE_PATH_CHARS], const wchar_t* folder, const char* prefix) {
    WideLine line(path, FILE_PATH_CHARS);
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

DWORD WriteSavedRecord(const wchar_t* path, const char* prefix, const wchar_t* connection, const NameList& saved) {
    if (!DeleteFileW(path)) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return error;
    }
    ScopedFile file(CreateFileW(path, FILE_APPEND_DATA, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) return GetLastError();
    bool written = WriteHead(file.Get(), prefix, connection);
    for (size_t at = 0; written && at < saved.used;) written = WriteFileLine(file.Get(), NextName(saved, &at));
    if (written) written = WriteAll(file.Get(), "end\r\n", 5);
    if (written) return ERROR_SUCCESS;
    DWORD error = GetLastError();
    file.Close();  // before the half-written record is removed
    DeleteFileW(path);
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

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
    RecordState head = ReadHead(reader, prefix, error);
    if (head != RecordState::Whole) return head;
    char line[RECORD_LINE_BYTES] = {};
    int length = 0;
    const size_t c = sizeof SAVED_CONNECTION - 1;
    while (reader.Next(line, &length)) {
        if (std::strcmp(line, SAVED_END) == 0) return RecordState::Whole;
        if (std::strncmp(line, SAVED_CONNECTION, c) == 0) {
            int chars =
                MultiByteToWideChar(CP_UTF8, 0, line + c, length - static_cast<int>(c), connection, TEXT_CHARS - 1);
            connection[chars > 0 ? chars : 0] = L'\0';
            continue;
        }
        if (!ReadFileLine(line, length, entries, error)) return RecordState::Unreadable;
    }
    *error = reader.TooLong() ? ERROR_INVALID_DATA : reader.Error();
    return RecordState::CutShort;
}

wchar_t* FindSaved(NameList& entries, const wchar_t* fileName) {
    for (size_t at = 0; at < entries.used;) {
        wchar_t* entry = entries.chars + at;
        at += WideLength(entry) + 1;
        if (SameText(entry + HASH_CHARS, fileName)) return entry;
    }
    return nullptr;
}
