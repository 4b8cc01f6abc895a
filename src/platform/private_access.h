// Security attributes for what only Administrators and SYSTEM may touch: the run lock, and the
// profile folder the tool makes with everything inside it. Anyone who could write there could put
// a profile of their own in front of the user's, which a restore adds with administrator rights.
#pragma once

#include <cstring>

#include "platform/win32.h"

// Protected from the parent's entries (P), full access for SYSTEM and the Administrators group,
// handed down to the files and folders made inside (OI, CI); nobody else is let in. Generic all
// maps to each object's own full access, so the one text serves the folder and the mutex.
const wchar_t PRIVATE_ACCESS_SDDL[] = L"D:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)";

class PrivateAccess {
public:
    PrivateAccess() : m_descriptor(nullptr), m_error(0) {
        std::memset(&m_attributes, 0, sizeof m_attributes);
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(PRIVATE_ACCESS_SDDL, SDDL_REVISION_1, &m_descriptor,
                                                                 nullptr)) {
            m_attributes.nLength = sizeof m_attributes;
            m_attributes.lpSecurityDescriptor = m_descriptor;
            m_attributes.bInheritHandle = FALSE;
        } else {
            m_descriptor = nullptr;
            m_error = GetLastError();
        }
    }
    ~PrivateAccess() {
        if (m_descriptor != nullptr) LocalFree(m_descriptor);
    }
    PrivateAccess(const PrivateAccess&) = delete;
    PrivateAccess& operator=(const PrivateAccess&) = delete;

    // For the creating call; null when the descriptor could not be built (Error() says why), and
    // the object is then made with the default access, which the caller says in a line.
    SECURITY_ATTRIBUTES* Attributes() { return m_descriptor != nullptr ? &m_attributes : nullptr; }
    DWORD Error() const { return m_error; }

private:
    PSECURITY_DESCRIPTOR m_descriptor;
    DWORD m_error;
    SECURITY_ATTRIBUTES m_attributes;
};
