// The stand-in for the application framework: the registered application object and a modal
// dialog whose procedure hands every message to the C++ object that owns the window.
#include "app/framework.h"

namespace {
CWinApp* g_app = nullptr;
// The dialog whose modal loop is running. The tool runs one dialog at a time, so the messages
// that arrive before WM_INITDIALOG names the window can still find their object.
CDialog* g_pModal = nullptr;
}  // namespace

CWinApp::CWinApp() : m_commandLine(""), m_instance(nullptr) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

HINSTANCE AfxGetResourceHandle() { return g_app ? g_app->m_instance : nullptr; }

CDialog::CDialog(UINT templateId, HWND parent) : m_window(nullptr), m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal() {
    CDialog* outer = g_pModal;
    g_pModal = this;
    INT_PTR result = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_templateId), m_parent,
                                     &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    g_pModal = outer;
    m_window = nullptr;
    return result;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_window, result); }

BOOL CDialog::OnInitDialog() { return TRUE; }

BOOL CDialog::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

void CDialog::OnPaint() {
    PAINTSTRUCT paint;
    BeginPaint(m_window, &paint);
    EndPaint(m_window, &paint);
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* self = message == WM_INITDIALOG ? reinterpret_cast<CDialog*>(lParam) : g_pModal;
    if (!self) return FALSE;
    if (!self->m_window) self->m_window = window;
    if (self->m_window != window) return FALSE;
    return self->HandleMessage(message, wParam, lParam);
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog();
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) {
        // WM_QUERYDRAGICON is one of the messages whose answer a dialog procedure returns directly.
        return message == WM_QUERYDRAGICON ? static_cast<INT_PTR>(result) : TRUE;
    }
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // A close request ends the dialog the way the Cancel button does.
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}
