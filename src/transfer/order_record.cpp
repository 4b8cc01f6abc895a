// The order record's path, its writer and its reader.
#include "transfer/order_record.h"

#include <cstdio>
#include <cstring>

#include "platform/wide_text.h"

namespace {

const char RECORD_HEADER[] = "profile-order 1";
const char RECORD_END[] = "end";

bool HoldsLineBreak(const char* text, int length) {
    for (int i = 0; i < length; ++i)
        if (text[i] == '\r' || text[i] == '\n') return true;
    return false;
}

}  // namespace

// The characters refused are those Windows bars from file names, both slashes among them, so a
// connection name cannot lead the path out of the folder. An empty name is refused too, as the
// record would be just ".order".
bool ProfileOrderPath(wchar_t (&path)[TEXT_CHARS], const wchar_t* folder, const wchar_t* connectionName) {
    for (size_t i = 0; connectionName[i] != L'\0'; ++i) {
        wchar_t c = connectionName[i];
        if (c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'/' || c == L'\\' || c == L'|' ||
            c == L'?' || c == L'*')
            return false;
    }
    if (connectionName[0] == L'\0') return false;
    WideLine line(path, TEXT_CHARS);
    line.Add(folder).AddAscii("\\").Add(connectionName).AddAscii(".order");
    return line.Fits();
}

int Utf8Name(const WLAN_PROFILE_INFO& info, char* out, int size) {
    int length = 0;
    while (length < WLAN_MAX_NAME_LENGTH && info.strProfileName[length] != L'\0') ++length;
    // No terminator within WLAN_MAX_NAME_LENGTH characters counts as a failure, like an empty
    // name.
    if (length == 0 || length == WLAN_MAX_NAME_LENGTH) return -1;
    // With an explicit length no terminator is written to `out`; callers must go by the returned
    // byte count.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, info.strProfileName, length, out, size, nullptr, nullptr);
    return bytes > 0 ? bytes : -1;
}

bool WriteOrderRecord(HANDLE file, const char* interfaceGuid, const ProfileList& list, OrderWritten* written) {
    *written = OrderWritten{0, 0, 0};
    char line[RECORD_LINE_BYTES];
    int n = std::snprintf(line, sizeof line, "%s\r\ninterface %s\r\n", RECORD_HEADER, interfaceGuid);
    bool ok = n > 0 && static_cast<size_t>(n) < sizeof line && WriteAll(file, line, static_cast<size_t>(n));
    for (DWORD i = 0; ok && i < list.Count(); ++i) {
        const WLAN_PROFILE_INFO& info = list.At(i);
        bool policy = IsGroupPolicy(info);
        line[0] = policy ? 'G' : 'P';
        line[1] = '\t';
        // The 4 bytes held back are the tag and tab before the name and CR LF after it. A 5-byte
        // name fills bytes 2 to 6, CR LF bytes 7 and 8, and 9 bytes are written.
        int bytes = Utf8Name(info, line + 2, RECORD_LINE_BYTES - 4);
        // A name that would break the record's lines cannot be found again; it stays where the
        // adds put it, and the caller says so.
        if (bytes < 0 || HoldsLineBreak(line + 2, bytes)) {
            ++written->leftOut;
            continue;
        }
        line[2 + bytes] = '\r';
        line[3 + bytes] = '\n';
        ok = WriteAll(file, line, static_cast<size_t>(bytes) + 4);
        ++(policy ? written->policies : written->kept);
    }
    // Written only after every earlier write succeeded, so a record cut short has no "end" line.
    return ok && WriteAll(file, "end\r\n", 5);
}

bool OrderRecordReader::ReadHeader() {
    int length = 0;
    return m_reader.Next(m_line, &length) && std::strcmp(m_line, RECORD_HEADER) == 0;
}

bool OrderRecordReader::NextProfile(const char** name, int* length) {
    while (m_reader.Next(m_line, length)) {
        // A profile called "end" is recorded as "P<TAB>end", so it cannot match here.
        if (std::strcmp(m_line, RECORD_END) == 0) {
            m_whole = true;
            return false;
        }
        if (*length < 3 || m_line[0] != 'P' || m_line[1] != '\t') continue;  // group policy and the interface line
        *name = m_line + 2;
        *length -= 2;
        return true;
    }
    return false;
}
