// A GUID as the registry spells one ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", a network
// adapter's NetCfgInstanceId) read into the structure the system's calls take. Read by hand: the
// call that would do it lives in ole32, which the tool does not otherwise load.
#pragma once
#include <cstddef>
#include <cstring>

#include "platform/win32.h"

// The value of one hex digit, either case; -1 for any other character.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False, leaving `guid` alone, unless `text` is exactly that shape, braces included.
inline bool ParseGuid(const char* text, GUID* guid) {
    const char shape[] = "{........-....-....-....-............}";
    unsigned char bytes[16] = {};
    int nibble = 0;
    for (size_t i = 0; i + 1 < sizeof shape; ++i) {
        if (shape[i] != '.') {
            if (text[i] != shape[i]) return false;
            continue;
        }
        int digit = HexDigit(text[i]);
        if (digit < 0) return false;
        bytes[nibble / 2] = static_cast<unsigned char>(bytes[nibble / 2] << 4 | digit);
        ++nibble;
    }
    if (text[sizeof shape - 1] != '\0') return false;
    guid->Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
                  static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    guid->Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return true;
}
