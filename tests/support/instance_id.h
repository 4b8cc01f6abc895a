// An instance ID in the tool's typed holder, filled as the adapter lookup fills it: cut to the
// holder and always ended, so a test or fuzzer can hand the WZC store any name it likes.
#pragma once
#include <cstring>
#include <string>

#include "platform/texts.h"

inline InstanceId AsInstanceId(const std::string& text) {
    InstanceId id;
    std::memset(id.text, 0, sizeof id.text);
    std::memcpy(id.text, text.data(), text.size() < sizeof id.text ? text.size() : sizeof id.text - 1);
    return id;
}
