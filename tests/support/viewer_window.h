// A window that stands for a trace viewer (or a look-alike) and records every WM_COPYDATA it
// receives: winsim's window on Linux, a real top-level window of this process under wine64. A
// send to a window of the sending thread runs its procedure at once, so what arrived is known
// as soon as the send returns. Tests name the class and title themselves: what a viewer is
// called is part of what they check.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"
#ifndef _WIN32
#include "winsim/control.h"
#endif

namespace testsupport {

struct Received {
    WPARAM wParam;
    ULONG_PTR dwData;
    std::vector<BYTE> payload;

    // The text as a viewer takes it: up to the first zero byte.
    std::string Text() const {
        size_t n = 0;
        while (n < payload.size() && payload[n] != 0) ++n;
        return std::string(reinterpret_cast<const char*>(payload.data()), n);
    }
};

#ifdef _WIN32
inline std::vector<std::pair<HWND, Received>>& Inbox() {
    static std::vector<std::pair<HWND, Received>> inbox;
    return inbox;
}

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        Received r{wParam, data->dwData, {}};
        const BYTE* bytes = static_cast<const BYTE*>(data->lpData);
        if (bytes != nullptr) r.payload.assign(bytes, bytes + data->cbData);
        Inbox().push_back(std::make_pair(window, r));
        return TRUE;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
#endif

// Every message `window` has received, in order.
inline std::vector<Received> ReceivedBy(HWND window) {
    std::vector<Received> out;
#ifdef _WIN32
    for (const auto& m : Inbox())
        if (m.first == window) out.push_back(m.second);
#else
    for (const winsim::CopyData& c : winsim::CopyDataReceived(window))
        out.push_back(Received{c.wParam, c.dwData, c.payload});
#endif
    return out;
}

class RecordingWindow {
public:
    RecordingWindow(const char* className, const char* title) {
#ifdef _WIN32
        WNDCLASSA wc = {};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        RegisterClassA(&wc);  // fails harmlessly when an earlier window registered it
        window_ = CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                  wc.hInstance, nullptr);
#else
        window_ = winsim::AddWindow(className, title);
#endif
    }
    ~RecordingWindow() {
#ifdef _WIN32
        // A later window may get the same handle: what this one received goes with it.
        if (window_ != nullptr) DestroyWindow(window_);
        auto& inbox = Inbox();
        inbox.erase(std::remove_if(inbox.begin(), inbox.end(),
                                   [this](const std::pair<HWND, Received>& m) { return m.first == window_; }),
                    inbox.end());
#endif
    }
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND Handle() const { return window_; }
    std::vector<Received> Messages() const { return ReceivedBy(window_); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Received& r : Messages()) out.push_back(r.Text());
        return out;
    }

private:
    HWND window_ = nullptr;
};

}  // namespace testsupport
