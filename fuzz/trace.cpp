// Trace texts are command lines, so they carry names and paths from outside and may be of any
// length and hold '%'. Whatever the text, the viewer gets one message of exactly 255 bytes: the
// text's first min(length, 254) bytes, then zeros (nothing of the sender's stack), and the
// formatter writes at most those 255 bytes.
//
// Input: the text, up to its first zero byte.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "platform/win32.h"
#include "report/trace.h"
#include "winsim/control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    size_t carried = std::min<size_t>(text.size(), 254);

    // The text in a block of exactly its size, so a read past its terminator is seen.
    char* input = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(input, text.c_str(), text.size() + 1);

    // The formatter into exactly 255 bytes: a write past them is an overflow AddressSanitizer sees.
    char* out = static_cast<char*>(std::malloc(255));
    int written = FormatTrace(out, "%s", input);
    FUZZ_CHECK(written == static_cast<int>(carried));
    FUZZ_CHECK(std::memcmp(out, input, carried) == 0 && out[carried] == '\0');
    std::free(out);

    winsim::Reset();
    // The oracles below read the registry, handles and windows, never the timeline.
    winsim::SetTimelineRecording(false);
    HWND viewer = winsim::AddWindow("TMainFrame", "TRACE Window");
    HWND wrongTitle = winsim::AddWindow("TMainFrame", "Other Window");
    TraceMessage(input);

    const auto& received = winsim::CopyDataReceived(viewer);
    FUZZ_CHECK(received.size() == 1);
    const winsim::CopyData& message = received[0];
    FUZZ_CHECK(message.wParam == 0 && message.dwData == 0);
    FUZZ_CHECK(message.payload.size() == 255);
    FUZZ_CHECK(std::memcmp(message.payload.data(), input, carried) == 0);
    for (size_t i = carried; i < message.payload.size(); ++i) FUZZ_CHECK(message.payload[i] == 0);
    FUZZ_CHECK(winsim::CopyDataReceived(wrongTitle).empty());

    std::free(input);
    // The machine is cleared here as well, so that each input frees what it allocated and libFuzzer
    // takes no run for a leak and executes it twice.
    winsim::Reset();
    return 0;
}
