// A growable list of wide names, back to back with their terminators: the files a search found,
// the files a backup saved, the profiles an export holds. The first 64 names fit a fixed store
// whatever their length (a found name has at most MAX_PATH characters with its terminator), so an
// ordinary restore takes nothing from the heap. However many more there are, each is still kept:
// past 64 the list moves to the heap and grows there, as a fixed table would silently drop
// profiles.
#pragma once
#include <cstddef>

#include "platform/wide_text.h"
#include "platform/win32.h"

enum { FIXED_NAME_CHARS = 64 * MAX_PATH };

struct NameList {
    wchar_t fixed[FIXED_NAME_CHARS] = {};  // cleared once per list: a memset beside seconds of pauses
    wchar_t* chars = fixed;
    size_t used = 0;
    size_t capacity = FIXED_NAME_CHARS;
    size_t count = 0;

    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList();
};

// Appends a copy of `name`; false, with the list as it was, when no room could be had.
bool AppendName(NameList& list, const wchar_t* name);

// The name at `*at` (a position from 0 up to list.used), and `*at` moved past it.
inline const wchar_t* NextName(const NameList& list, size_t* at) {
    const wchar_t* name = list.chars + *at;
    *at += WideLength(name) + 1;
    return name;
}
