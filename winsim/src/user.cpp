// winsim user32 and comctl32: top-level windows of other programs (a trace viewer), the one
// modal dialog with its message loop on virtual time, window timers, painting and icons.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "internal.h"

namespace winsim {
namespace {

struct Posted {
    DWORD at;
    long seq;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct Timer {
    UINT_PTR id;
    UINT interval;
    DWORD due;
    long seq;  // order of arming, which breaks ties between timers due together
};

struct OuterWindow {
    std::string className;
    std::string title;
    std::vector<CopyData> received;
    bool hung = false;       // its thread answers nothing any more
    bool knownHung = false;  // silent since long before the run
    DWORD hungSince = 0;     // from when the system counts its silence
};

// Windows calls a window hung once its thread has not taken a message for this long.
const DWORD kHungAfter = 5000;

struct User {
    std::map<HWND, OuterWindow> windows;
    uintptr_t nextWindow = 0x10000;
    // The modal dialog.
    HWND dialog = nullptr;
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    bool visible = false;
    bool iconic = false;
    bool needsPaint = false;
    std::vector<Timer> timers;
    long timerSeq = 0;
    std::vector<Posted> posted;
    long postSeq = 0;
    bool templateMissing = false;
    bool iconMissing = false;
    LONG clientW = 480;
    LONG clientH = 325;
    int iconCx = 32;
    int iconCy = 32;
    int dialogsRun = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
};

User& u() {
    static User user;
    return user;
}

HICON const kIcon = reinterpret_cast<HICON>(static_cast<uintptr_t>(0x1280));
// A modal loop still waiting after an hour of virtual time is given up as stuck.
const DWORD kModalLimit = 3600 * 1000;
// Paints at one virtual moment beyond which the window is taken as never validated.
const int kPaintStorm = 1000;
HDC const kDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0xDC00));

std::string Hex(uintptr_t v) {
    char b[32];
    // "0x" and at most 16 hex digits: always fits.
    (void)std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(v));
    return b;
}

// Delivers one message to the dialog procedure, as DispatchMessage would; the dialog
// manager's own defaults for the messages that matter here follow when the procedure
// leaves a message unhandled.
INT_PTR Deliver(UINT msg, WPARAM wParam, LPARAM lParam) {
    User& s = u();
    INT_PTR handled = s.proc(s.dialog, msg, wParam, lParam);
    if (!handled && msg == WM_CLOSE && !s.ended) handled = s.proc(s.dialog, WM_COMMAND, IDCANCEL, 0);
    if (!handled && msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(s.dialog, &ps);
        EndPaint(s.dialog, &ps);
    }
    return handled;
}

void EndModal() {
    User& s = u();
    Record("dialog-end", std::to_string(static_cast<long long>(s.result)));
    s.visible = false;
    s.timers.clear();
    s.posted.clear();
    s.dialogsRun++;
    s.dialog = nullptr;
    s.proc = nullptr;
}

}  // namespace

namespace detail {
void ResetUser() { u() = User(); }
}  // namespace detail

HWND AddWindow(const std::string& className, const std::string& title) {
    HWND h = reinterpret_cast<HWND>(u().nextWindow);
    u().nextWindow += 0x10;
    u().windows[h] = OuterWindow{className, title, {}};
    return h;
}

const std::vector<CopyData>& CopyDataReceived(HWND window) {
    static const std::vector<CopyData> none;
    auto it = u().windows.find(window);
    return it == u().windows.end() ? none : it->second.received;
}

void HangWindow(HWND window, bool knownHung) {
    auto it = u().windows.find(window);
    if (it == u().windows.end()) return;
    it->second.hung = true;
    it->second.knownHung = knownHung;
    it->second.hungSince = Now();
}

HWND DialogWindow() { return u().dialog; }
void SetTemplateMissing(bool missing) { u().templateMissing = missing; }
void SetIconMissing(bool missing) { u().iconMissing = missing; }
void SetIconic(bool iconic) { u().iconic = iconic; }
void SetClientSize(LONG width, LONG height) {
    u().clientW = width;
    u().clientH = height;
}
void SetIconSize(int cx, int cy) {
    u().iconCx = cx;
    u().iconCy = cy;
}
void PostAt(DWORD at, UINT msg, WPARAM wParam, LPARAM lParam) {
    u().posted.push_back(Posted{at, u().postSeq++, msg, wParam, lParam});
}
std::vector<TimerState> ActiveTimers() {
    std::vector<TimerState> out;
    for (const Timer& t : u().timers) out.push_back(TimerState{t.id, t.interval});
    return out;
}
bool DialogVisible() { return u().dialog && u().visible; }
int DialogsRun() { return u().dialogsRun; }

}  // namespace winsim

using namespace winsim;

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    Record("init-common-controls",
           picce ? "size=" + std::to_string(picce->dwSize) + " icc=" + Hex(picce->dwICC) : std::string("null"));
    if (DWORD e = detail::Enter("InitCommonControlsEx")) {
        SetLastError(e);
        return FALSE;
    }
    return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR lpTemplateName, HWND, DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    if (DWORD e = detail::Enter("DialogBoxParamA")) {
        SetLastError(e);
        return -1;
    }
    User& s = u();
    if (s.templateMissing || !lpDialogFunc || s.dialog) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    s.dialog = reinterpret_cast<HWND>(s.nextWindow);
    s.nextWindow += 0x10;
    s.proc = lpDialogFunc;
    s.ended = false;
    s.result = 0;
    s.visible = false;
    s.needsPaint = false;
    s.timers.clear();
    Record("dialog-init", IS_INTRESOURCE(lpTemplateName) ? std::to_string(reinterpret_cast<uintptr_t>(lpTemplateName))
                                                         : std::string(lpTemplateName));
    s.proc(s.dialog, WM_INITDIALOG, 0, dwInitParam);
    if (s.ended) {
        // Ended inside WM_INITDIALOG: the window is never shown and no loop runs.
        INT_PTR r = s.result;
        EndModal();
        return r;
    }
    // The template is WS_VISIBLE: the dialog manager shows the window once initialisation is done.
    s.visible = true;
    s.needsPaint = true;
    Record("show", "visible");
    DWORD paintsAt = Now();
    int paintsNow = 0;
    while (!s.ended) {
        DWORD now = Now();
        if (now != paintsAt) {
            paintsAt = now;
            paintsNow = 0;
        }
        // Posted messages come first, then a paint, then timers, as GetMessage orders them.
        auto post = std::min_element(s.posted.begin(), s.posted.end(), [](const Posted& a, const Posted& b) {
            return a.at != b.at ? a.at < b.at : a.seq < b.seq;
        });
        if (post != s.posted.end() && post->at <= now) {
            Posted p = *post;
            s.posted.erase(post);
            Record("message", Hex(p.msg) + " " + Hex(p.wParam));
            Deliver(p.msg, p.wParam, p.lParam);
            continue;
        }
        if (s.needsPaint && s.visible) {
            // A window whose paints never validate it gets WM_PAINT for ever and starves its
            // timers; on a real machine that run would hang, so it is reported as stuck.
            if (++paintsNow > kPaintStorm) {
                Record("dialog-stuck", "endless WM_PAINT");
                s.result = -1;
                break;
            }
            s.needsPaint = false;
            Deliver(WM_PAINT, 0, 0);
            continue;
        }
        auto timer = std::min_element(s.timers.begin(), s.timers.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (timer != s.timers.end() && timer->due <= now) {
            // Every expiry up to now collapses into this one tick; the next falls on the
            // timer's own period after now.
            while (timer->due <= now) timer->due += timer->interval;
            UINT_PTR id = timer->id;
            Deliver(WM_TIMER, id, 0);
            continue;
        }
        DWORD next = 0;
        bool have = false;
        auto consider = [&](DWORD t) {
            if (!have || t < next) next = t;
            have = true;
        };
        if (post != s.posted.end()) consider(post->at);
        if (timer != s.timers.end()) consider(timer->due);
        DWORD actionAt;
        if (detail::NextActionTime(&actionAt)) consider(actionAt);
        if (!have || next > kModalLimit) {
            // Nothing would ever wake this loop (or not within the limit): a real run would hang here.
            Record("dialog-stuck", "");
            s.result = -1;
            break;
        }
        detail::AdvanceTo(next);
    }
    INT_PTR r = s.result;
    EndModal();
    return r;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    if (DWORD e = detail::Enter("EndDialog")) {
        SetLastError(e);
        return FALSE;
    }
    if (!hDlg || hDlg != u().dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Record("end-dialog", std::to_string(static_cast<long long>(nResult)));
    u().ended = true;
    u().result = nResult;
    return TRUE;
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    Record("timer-set", std::to_string(nIDEvent) + " " + std::to_string(uElapse) + (lpTimerFunc ? " callback" : ""));
    if (DWORD e = detail::Enter("SetTimer")) {
        SetLastError(e);
        return 0;
    }
    User& s = u();
    if (!hWnd || hWnd != s.dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    UINT interval = std::max<UINT>(uElapse, 10);  // USER_TIMER_MINIMUM
    for (Timer& t : s.timers)
        if (t.id == nIDEvent) {
            t.interval = interval;
            t.due = Now() + interval;
            return nIDEvent;
        }
    s.timers.push_back(Timer{nIDEvent, interval, Now() + interval, s.timerSeq++});
    return nIDEvent;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    Record("timer-kill", std::to_string(uIDEvent));
    if (DWORD e = detail::Enter("KillTimer")) {
        SetLastError(e);
        return FALSE;
    }
    User& s = u();
    if (!hWnd || hWnd != s.dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.id == uIDEvent; });
    if (it == s.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.timers.erase(it);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    // A failing call (a window the system no longer knows) changes nothing and reports "was hidden".
    if (DWORD e = detail::Enter("ShowWindow")) {
        SetLastError(e);
        return FALSE;
    }
    User& s = u();
    if (!hWnd || hWnd != s.dialog) return FALSE;
    BOOL was = s.visible;
    Record("show", nCmdShow == SW_HIDE ? "hide" : std::to_string(nCmdShow));
    if (nCmdShow == SW_HIDE) {
        s.visible = false;
    } else {
        if (!s.visible) s.needsPaint = true;
        s.visible = true;
        if (nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED) s.iconic = true;
        if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL) s.iconic = false;
    }
    return was;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) { return hWnd && hWnd == u().dialog && u().visible; }
BOOL WINAPI IsIconic(HWND hWnd) {
    // Its only failure value is FALSE: a minimised window then reads as not minimised.
    if (DWORD e = detail::Enter("IsIconic")) {
        SetLastError(e);
        return FALSE;
    }
    return hWnd && hWnd == u().dialog && u().iconic;
}
BOOL WINAPI IsWindow(HWND hWnd) { return hWnd && (hWnd == u().dialog || u().windows.count(hWnd)); }

namespace {

// A message to a window of another program that answers: WM_COPYDATA arrives with exactly cbData
// bytes, anything else is only recorded.
LRESULT DeliverToOuter(OuterWindow& w, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (Msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        CopyData cd{Now(), wParam, cds ? cds->dwData : 0, {}};
        if (cds && cds->cbData && cds->lpData) {
            const BYTE* b = static_cast<const BYTE*>(cds->lpData);
            cd.payload.assign(b, b + cds->cbData);  // exactly cbData bytes, as the system copies them
        }
        std::string text;
        if (detail::Recording()) text.assign(cd.payload.begin(), std::find(cd.payload.begin(), cd.payload.end(), 0));
        w.received.push_back(std::move(cd));
        Record("copydata", text);
        return TRUE;
    }
    Record("message", detail::Recording() ? Hex(Msg) + " to " + w.className : std::string());
    return 0;
}

// A message to the tool's own dialog, handled on its one thread.
LRESULT DeliverToDialog(UINT Msg, WPARAM wParam, LPARAM lParam) {
    User& s = u();
    if (Msg == WM_SETICON) {
        HICON icon = reinterpret_cast<HICON>(lParam);
        HICON& slot = wParam == ICON_BIG ? s.bigIcon : s.smallIcon;
        HICON prev = slot;
        slot = icon;
        Record("seticon", std::string(wParam == ICON_BIG     ? "big "
                                      : wParam == ICON_SMALL ? "small "
                                                             : "other ") +
                              Hex(reinterpret_cast<uintptr_t>(icon)));
        return reinterpret_cast<LRESULT>(prev);
    }
    if (Msg == WM_ICONERASEBKGND) {
        Record("erase-bkgnd", Hex(wParam) + " " + Hex(static_cast<uintptr_t>(lParam)));
        return TRUE;
    }
    return Deliver(Msg, wParam, lParam);
}

}  // namespace

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (DWORD e = detail::Enter("SendMessageA")) {
        SetLastError(e);
        return 0;
    }
    User& s = u();
    auto w = s.windows.find(hWnd);
    if (w != s.windows.end()) {
        if (w->second.hung) {
            // A real run would wait here for ever; the test sees it as a stuck run.
            Record("dialog-stuck", "SendMessageA to a window that never answers");
            return 0;
        }
        return DeliverToOuter(w->second, Msg, wParam, lParam);
    }
    if (hWnd && hWnd == s.dialog) return DeliverToDialog(Msg, wParam, lParam);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

// The bound counts on the virtual clock. A window whose thread answers nothing costs the whole
// bound, unless SMTO_ABORTIFHUNG is given and the system already calls the window hung.
LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                   PDWORD_PTR lpdwResult) {
    if (DWORD e = detail::Enter("SendMessageTimeoutA")) {
        SetLastError(e);
        return 0;
    }
    User& s = u();
    auto w = s.windows.find(hWnd);
    if (w != s.windows.end()) {
        OuterWindow& window = w->second;
        if (window.hung) {
            bool known = window.knownHung || Now() - window.hungSince >= kHungAfter;
            DWORD waited = (fuFlags & SMTO_ABORTIFHUNG) && known ? 0 : uTimeout;
            detail::AdvanceTo(Now() + waited);
            Record("send-timeout", detail::Recording()
                                       ? std::to_string(waited) + " " + Hex(Msg) + " to " + window.className
                                       : std::string());
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
        LRESULT r = DeliverToOuter(window, Msg, wParam, lParam);
        if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(r);
        return 1;
    }
    if (hWnd && hWnd == s.dialog) {
        LRESULT r = DeliverToDialog(Msg, wParam, lParam);
        if (lpdwResult) *lpdwResult = static_cast<DWORD_PTR>(r);
        return 1;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (DWORD e = detail::Enter("PostMessageA")) {
        SetLastError(e);
        return FALSE;
    }
    if (!hWnd || hWnd != u().dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostAt(Now(), Msg, wParam, lParam);
    return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    if (DWORD e = detail::Enter("FindWindowA")) {
        SetLastError(e);
        return nullptr;
    }
    for (const auto& w : u().windows) {
        if (lpClassName && !detail::EqualNoCase(w.second.className, lpClassName)) continue;
        if (lpWindowName && w.second.title != lpWindowName) continue;
        return w.first;
    }
    return nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR lpIconName) {
    if (DWORD e = detail::Enter("LoadIconA")) {
        SetLastError(e);
        return nullptr;
    }
    if (u().iconMissing || !IS_INTRESOURCE(lpIconName) || reinterpret_cast<uintptr_t>(lpIconName) != 128) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return kIcon;
}

int WINAPI GetSystemMetrics(int nIndex) {
    // Failure is 0, with no last error, as the function documents.
    if (detail::Enter("GetSystemMetrics")) return 0;
    if (nIndex == SM_CXICON) return u().iconCx;
    if (nIndex == SM_CYICON) return u().iconCy;
    return 0;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (DWORD e = detail::Enter("GetClientRect")) {
        SetLastError(e);
        return FALSE;
    }
    if (!hWnd || hWnd != u().dialog || !lpRect) return FALSE;
    // The size a test set, minimised or not: the tool centres its icon in whatever it is given.
    *lpRect = RECT{0, 0, u().clientW, u().clientH};
    return TRUE;
}

// Only a drawn icon is recorded: a failing call, or one without a device context or an icon,
// draws nothing.
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    if (DWORD e = detail::Enter("DrawIcon")) {
        SetLastError(e);
        return FALSE;
    }
    if (!hDC || !hIcon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Record("draw-icon", std::to_string(X) + " " + std::to_string(Y) + " " + Hex(reinterpret_cast<uintptr_t>(hIcon)) +
                            (hDC == kDc ? "" : " foreign-dc"));
    return TRUE;
}

// A failing call gives no device context and validates nothing: the window still needs its paint.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    if (DWORD e = detail::Enter("BeginPaint")) {
        if (lpPaint) std::memset(lpPaint, 0, sizeof *lpPaint);
        SetLastError(e);
        return nullptr;
    }
    Record("begin-paint", "");
    if (lpPaint) {
        std::memset(lpPaint, 0, sizeof *lpPaint);
        lpPaint->hdc = kDc;
    }
    if (hWnd == u().dialog) u().needsPaint = false;
    return kDc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT*) {
    Record("end-paint", "");
    return TRUE;
}
