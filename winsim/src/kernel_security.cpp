// winsim kernel32/advapi32: security descriptors and the object namespace. A descriptor is kept
// as the SDDL text it was built from; the folder or mutex made with it records that text, so a
// test can say who may write.
#include <algorithm>

#include "kernel_state.h"

namespace winsim {
namespace kernel {

std::string AccessText(const SECURITY_ATTRIBUTES* sa) {
    if (sa == nullptr || sa->lpSecurityDescriptor == nullptr) return std::string();
    auto it = k().descriptors.find(reinterpret_cast<uintptr_t>(sa->lpSecurityDescriptor));
    // A descriptor winsim did not hand out (or one already freed) is a test's mistake.
    if (it == k().descriptors.end()) return "(unknown descriptor)";
    return it->second;
}

// "Global\X" is the one namespace of the machine; "Local\X" and a bare "X" are the session's own.
std::string MutexKey(const std::string& name, DWORD session) {
    std::string upper = detail::Upper(name);
    if (upper.compare(0, 7, "GLOBAL\\") == 0) return "GLOBAL\\" + upper.substr(7);
    if (upper.compare(0, 6, "LOCAL\\") == 0) upper = upper.substr(6);
    return "SESSION\\" + std::to_string(session) + "\\" + upper;
}

}  // namespace kernel

using namespace kernel;

std::string AccessOf(const std::string& object) {
    auto m = k().mutexes.find(MutexKey(object, k().sessionId));
    if (m != k().mutexes.end()) return m->second.access;
    auto f = k().folderAccess.find(detail::Upper(Normalize(object)));
    return f != k().folderAccess.end() ? f->second : std::string();
}

std::vector<std::string> AllowedTrustees(const std::string& sddl) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = sddl.find('(', at)) != std::string::npos) {
        size_t end = sddl.find(')', at);
        if (end == std::string::npos) break;
        std::string ace = sddl.substr(at + 1, end - at - 1);
        // type;flags;rights;object;inherited object;trustee
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t semi; (semi = ace.find(';', from)) != std::string::npos; from = semi + 1)
            fields.push_back(ace.substr(from, semi - from));
        fields.push_back(ace.substr(from));
        if (fields.size() == 6 && fields[0] == "A" && !fields[2].empty()) out.push_back(fields[5]);
        at = end + 1;
    }
    return out;
}

int DescriptorCount() { return static_cast<int>(k().descriptors.size()); }
void SetSessionId(DWORD session) { k().sessionId = session; }

}  // namespace winsim

using namespace winsim;
using namespace winsim::kernel;

// Only the parts of SDDL the tool writes are checked: a DACL ("D:", optional "P"), then ACEs in
// parentheses. Anything else is refused with ERROR_INVALID_PARAMETER, as Windows refuses text it
// cannot read.
BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR text, DWORD revision,
                                                                 PSECURITY_DESCRIPTOR* descriptor, PULONG size) {
    if (DWORD e = detail::Enter("ConvertStringSecurityDescriptorToSecurityDescriptorW")) {
        SetLastError(e);
        return FALSE;
    }
    std::string sddl = text != nullptr ? detail::Utf8(text) : std::string();
    if (text == nullptr || descriptor == nullptr || revision != SDDL_REVISION_1 || sddl.compare(0, 2, "D:") != 0 ||
        std::count(sddl.begin(), sddl.end(), '(') != std::count(sddl.begin(), sddl.end(), ')')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An address nobody reads through (the tool only hands it on), unique while it is held.
    uintptr_t d = 0x5D000000U + 0x40U * static_cast<uintptr_t>(++k().descriptorSerial);
    k().descriptors[d] = sddl;
    *descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(d);
    if (size != nullptr) *size = static_cast<ULONG>(20 + sddl.size());
    return TRUE;
}

// Frees what winsim handed out; anything else is a fault of the caller, reported as Windows does:
// the handle comes back and the last error is set.
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    if (DWORD e = detail::Enter("LocalFree")) {
        SetLastError(e);
        return hMem;
    }
    if (hMem == nullptr) return nullptr;
    auto it = k().descriptors.find(reinterpret_cast<uintptr_t>(hMem));
    if (it == k().descriptors.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    k().descriptors.erase(it);
    return nullptr;
}
