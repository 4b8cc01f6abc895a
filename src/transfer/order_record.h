// The record of a connection's profile order, "<connection>.order" beside the exports. UTF-8 text,
// one line each, CR LF between them:
//
//   profile-order 1
//   interface {GUID}          the interface it was read from (for whoever reads the file)
//   G<TAB><name>              a group-policy profile: where policy put it, never moved
//   P<TAB><name>              a profile, in the service's order, most preferred first
//   end                       the record is whole
//
// Names are the service's wide names in UTF-8, byte for byte, so a name is found again exactly as
// the service gave it; profile names match with case, as the service compares them. The writer and
// the reader are both here, so the format is read where it is written.
#pragma once
#include "platform/texts.h"
#include "platform/win32.h"
#include "transfer/record_file.h"
#include "transfer/wlan_session.h"

// The file that holds the order of `connectionName`'s profiles: the connection's name and
// ".order". Neither its long name nor the short one Windows may give it ends in ".xml", so the
// restore's search for profiles never takes it. False when it would not fit or the name holds a
// character no file name may.
bool ProfileOrderPath(wchar_t (&path)[TEXT_CHARS], const wchar_t* folder, const wchar_t* connectionName);

// The service's name of a profile in UTF-8 into `out`, as the record spells it; its length, or -1
// when it does not convert whole.
int Utf8Name(const WLAN_PROFILE_INFO& info, char* out, int size);

// What a record written holds: profiles in order, group policy's, and those whose name could not be
// recorded (not convertible, or holding a line break: they could never be found again).
struct OrderWritten {
    int kept;
    int policies;
    int leftOut;
};

// Writes the whole record of `list` into `file`, open and empty. False when a write failed;
// GetLastError() says why.
bool WriteOrderRecord(HANDLE file, const char* interfaceGuid, const ProfileList& list, OrderWritten* written);

// A record's lines as a restore reads them.
class OrderRecordReader {
public:
    explicit OrderRecordReader(HANDLE file) : m_reader(file), m_line(), m_whole(false) {}
    // Whether the record begins as one this tool wrote.
    bool ReadHeader();
    // The next profile to place, its UTF-8 name in `*name` (`*length` bytes); group policy's lines
    // and the interface line are passed over. False at the end: Whole() says whether it was the
    // record's "end" line, and otherwise TooLong() and Error() why it ended early.
    bool NextProfile(const char** name, int* length);
    bool Whole() const { return m_whole; }
    bool TooLong() const { return m_reader.TooLong(); }
    DWORD Error() const { return m_reader.Error(); }

private:
    LineReader m_reader;
    char m_line[RECORD_LINE_BYTES];
    bool m_whole;
};
