// An instance ID in the tool's typed holder, so a test or fuzzer can hand the WZC store any name.
#pragma once
#include <cstring>
#include <string>

#include "platform/texts.h"

// As many of the text's bytes as the holder takes: a text as long as the holder fills it with no
// end, which the store must refuse rather than read past.
inline InstanceId InstanceIdHolding(const std::string& text) {
    InstanceId id;
    std::memset(id.text, 0, sizeof id.text);
    std::memcpy(id.text, text.data(), text.size() < sizeof id.text ? text.size() : sizeof id.text);
    return id;
}

// Filled as the adapter lookup fills it: cut to the holder and always ended.
inline InstanceId AsInstanceId(const std::string& text) {
    return InstanceIdHolding(text.substr(0, sizeof(InstanceId::text) - 1));
}
