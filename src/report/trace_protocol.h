// The trace channel's wire format, shared by the tool that sends the lines and by the viewer
// (corvane-trace.exe) that receives them: the receiving window's class and title, the size of
// every message and its dwData. A viewer finds the tool's lines by these values alone, so none
// of them may change.
#pragma once
#include "platform/win32.h"

// The receiving window: a top-level window of this class with this title.
const char TRACE_VIEWER_CLASS[] = "TMainFrame";
const char TRACE_VIEWER_TITLE[] = "TRACE Window";

enum {
    TRACE_TEXT_BYTES = 256,    // a sender's line buffer
    TRACE_PAYLOAD_BYTES = 255  // cbData of every message: at most 254 characters and a zero
};

// COPYDATASTRUCT.dwData of every trace message.
const ULONG_PTR TRACE_DATA_KIND = 0;
