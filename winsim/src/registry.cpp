// winsim registry: keys with case-insensitive, case-preserving names, subkeys enumerated in
// case-insensitive name order (as Windows and Wine enumerate them), values in creation order,
// access checked against the handle's rights, and every open handle accounted for.
#include <algorithm>
#include <cstring>

#include "internal.h"

namespace winsim {
namespace {

struct Value {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;  // "HKLM" for a root
    Key* parent = nullptr;
    std::vector<std::unique_ptr<Key>> subkeys;  // kept in case-insensitive name order
    std::vector<Value> values;
    bool deleted = false;
    bool systemOnly = false;  // only SYSTEM may open it: every open by the tool is denied
};

struct OpenKey {
    Key* key;  // a deleted key stays alive in the graveyard while handles hold it
    REGSAM sam;
};

struct Registry {
    Key hklm, hkcu, hkcr, hku;
    // Open handles, few at any time: searched in place, and the storage is kept from one Reset
    // to the next, so that opening a key allocates nothing (a fuzzer opens millions).
    std::vector<std::pair<uintptr_t, OpenKey>> handles;
    uintptr_t nextHandle = 0x1000;
    std::vector<std::shared_ptr<Key>> graveyard;
};

Registry& reg() {
    static Registry r;
    return r;
}

Key* Root(HKEY h) {
    Registry& r = reg();
    if (h == HKEY_LOCAL_MACHINE) return &r.hklm;
    if (h == HKEY_CURRENT_USER) return &r.hkcu;
    if (h == HKEY_CLASSES_ROOT) return &r.hkcr;
    if (h == HKEY_USERS) return &r.hku;
    return nullptr;
}

// The key behind a handle and the rights it was opened with; null for an invalid handle.
Key* Resolve(HKEY h, REGSAM* sam) {
    if (Key* root = Root(h)) {
        *sam = KEY_ALL_ACCESS;
        return root;
    }
    for (const auto& open : reg().handles)
        if (open.first == reinterpret_cast<uintptr_t>(h)) {
            *sam = open.second.sam;
            return open.second.key;
        }
    return nullptr;
}

// The key behind a handle that is still usable and was opened with every right in `need`:
// ERROR_SUCCESS, or the error Windows gives for a bad handle, a deleted key or missing rights.
LSTATUS Usable(HKEY h, REGSAM need, Key** key, REGSAM* sam = nullptr) {
    REGSAM granted = 0;
    *key = Resolve(h, &granted);
    if (sam) *sam = granted;
    if (!*key) return ERROR_INVALID_HANDLE;
    if ((*key)->deleted) return ERROR_KEY_DELETED;
    if ((granted & need) != need) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

unsigned char Fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

bool SameName(const std::string& name, const char* part, size_t length) {
    if (name.size() != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Fold(name[i]) != Fold(part[i])) return false;
    return true;
}

// Whether `a` sorts after `b` in enumeration order: byte by byte, ASCII letters upper-cased,
// bytes compared unsigned, a prefix before the longer name.
bool AfterNoCase(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (Fold(a[i]) != Fold(b[i])) return Fold(a[i]) > Fold(b[i]);
    return a.size() > b.size();
}

Key* FindChild(Key* k, const char* part, size_t length) {
    for (auto& c : k->subkeys)
        if (SameName(c->name, part, length)) return c.get();
    return nullptr;
}

Key* AddChild(Key* k, std::string name) {
    auto child = std::make_unique<Key>();
    child->name = std::move(name);
    child->parent = k;
    Key* raw = child.get();
    auto pos = std::find_if(k->subkeys.begin(), k->subkeys.end(),
                            [&](const std::unique_ptr<Key>& c) { return AfterNoCase(c->name, raw->name); });
    k->subkeys.insert(pos, std::move(child));
    return raw;
}

// "HKLM\\A\\B": built only for the timeline, so that keys do not each carry their path.
std::string PathOf(const Key* k) { return k->parent ? PathOf(k->parent) + "\\" + k->name : k->name; }

// Walks the path's parts in place: every registry call and every check of a test walks one.
Key* Walk(Key* from, const char* path) {
    Key* k = from;
    const char* p = path ? path : "";
    while (*p) {
        if (*p == '\\') {
            ++p;
            continue;
        }
        size_t length = 0;
        while (p[length] && p[length] != '\\') ++length;
        Key* child = FindChild(k, p, length);
        if (!child) return nullptr;
        k = child;
        p += length;
    }
    return k;
}

HKEY NewHandle(Key* k, REGSAM sam) {
    Registry& r = reg();
    uintptr_t h = r.nextHandle;
    r.nextHandle += 4;
    r.handles.emplace_back(h, OpenKey{k, sam});
    return reinterpret_cast<HKEY>(h);
}

Value* FindValue(Key* k, const char* name) {
    const char* n = name ? name : "";
    size_t length = std::strlen(n);
    for (Value& v : k->values)
        if (SameName(v.name, n, length)) return &v;
    return nullptr;
}

Key* KeyAt(HKEY root, const std::string& path) {
    Key* r = Root(root);
    return r ? Walk(r, path.c_str()) : nullptr;
}

void DumpKey(const Key& k, const std::string& path, std::string* out) {
    static const char kHex[] = "0123456789abcdef";
    *out += path + "\n";
    for (const Value& v : k.values) {
        *out += "  " + v.name + " type " + std::to_string(v.type) + " ";
        for (BYTE b : v.data) {
            *out += kHex[b >> 4];
            *out += kHex[b & 15];
        }
        *out += "\n";
    }
    for (const auto& sub : k.subkeys) DumpKey(*sub, path + "\\" + sub->name, out);
}

}  // namespace

namespace detail {
void ResetRegistry() {
    Registry& r = reg();
    r.hklm = Key();
    r.hklm.name = "HKLM";
    r.hkcu = Key();
    r.hkcu.name = "HKCU";
    r.hkcr = Key();
    r.hkcr.name = "HKCR";
    r.hku = Key();
    r.hku.name = "HKU";
    r.handles.clear();
    r.graveyard.clear();
    r.nextHandle = 0x1000;
}
}  // namespace detail

int OpenKeyCount() { return static_cast<int>(reg().handles.size()); }

std::string RegistryDump() {
    std::string out;
    for (const Key* root : {&reg().hklm, &reg().hkcu, &reg().hkcr, &reg().hku}) DumpKey(*root, root->name, &out);
    return out;
}

bool KeyExists(HKEY root, const std::string& path) { return KeyAt(root, path) != nullptr; }

void MakeSystemOnly(HKEY root, const std::string& path) {
    Key* r = Root(root);
    Key* k = r ? Walk(r, path.c_str()) : nullptr;
    if (!k) {
        HKEY created = nullptr;
        RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr);
        RegCloseKey(created);
        k = Walk(r, path.c_str());
    }
    if (k) k->systemOnly = true;
}

bool ValueExists(HKEY root, const std::string& path, const std::string& name) {
    Key* k = KeyAt(root, path);
    return k && FindValue(k, name.c_str());
}

std::vector<BYTE> ValueBytes(HKEY root, const std::string& path, const std::string& name) {
    Key* k = KeyAt(root, path);
    Value* v = k ? FindValue(k, name.c_str()) : nullptr;
    return v ? v->data : std::vector<BYTE>();
}

DWORD ValueType(HKEY root, const std::string& path, const std::string& name) {
    Key* k = KeyAt(root, path);
    Value* v = k ? FindValue(k, name.c_str()) : nullptr;
    return v ? v->type : REG_NONE;
}

std::vector<std::string> ValueNames(HKEY root, const std::string& path) {
    std::vector<std::string> names;
    if (Key* k = KeyAt(root, path))
        for (const Value& v : k->values) names.push_back(v.name);
    return names;
}

bool VisitValues(HKEY root, const std::string& path,
                 const std::function<void(const std::string&, DWORD, const BYTE*, size_t)>& visit) {
    Key* k = KeyAt(root, path);
    if (!k) return false;
    for (const Value& v : k->values) visit(v.name, v.type, v.data.data(), v.data.size());
    return true;
}

}  // namespace winsim

using namespace winsim;

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (DWORD e = detail::Enter("RegOpenKeyExA")) return static_cast<LSTATUS>(e);
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    Key* parent;
    if (LSTATUS rc = Usable(hKey, 0, &parent)) return rc;
    Key* k = Walk(parent, lpSubKey);
    if (detail::Recording()) {
        std::string path = PathOf(parent) + (lpSubKey && *lpSubKey ? std::string("\\") + lpSubKey : std::string());
        Record("reg-open", k ? path : path + " (not found)");
    }
    if (!k) return ERROR_FILE_NOT_FOUND;
    if (k->systemOnly) return ERROR_ACCESS_DENIED;
    *phkResult = NewHandle(k, samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                               LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (DWORD e = detail::Enter("RegCreateKeyExA")) return static_cast<LSTATUS>(e);
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    REGSAM parentSam;
    Key* k;
    if (LSTATUS rc = Usable(hKey, 0, &k, &parentSam)) return rc;
    bool created = false;
    // Part by part, in place; empty parts (doubled or outer backslashes) are passed over.
    for (const char* p = lpSubKey ? lpSubKey : ""; *p;) {
        if (*p == '\\') {
            ++p;
            continue;
        }
        size_t length = 0;
        while (p[length] && p[length] != '\\') ++length;
        if (length > 255) return ERROR_INVALID_PARAMETER;
        Key* child = FindChild(k, p, length);
        if (!child) {
            if (!created && !(parentSam & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            child = AddChild(k, std::string(p, length));
            created = true;
        }
        k = child;
        p += length;
    }
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(k, samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY));
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR, LPDWORD,
                             FILETIME* lpftLastWriteTime) {
    if (DWORD e = detail::Enter("RegEnumKeyExA")) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_ENUMERATE_SUB_KEYS, &k)) return rc;
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    if (dwIndex >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& name = k->subkeys[dwIndex]->name;
    if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

// Values in creation order, name only (the tool never asks for the data this way): the answers
// Windows gives for an index past the end and a name that does not fit.
LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (DWORD e = detail::Enter("RegEnumValueA")) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_QUERY_VALUE, &k)) return rc;
    if (!lpValueName || !lpcchValueName || lpData || lpcbData) return ERROR_INVALID_PARAMETER;
    if (dwIndex >= k->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = k->values[dwIndex];
    if (v.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    if (lpType) *lpType = v.type;
    return ERROR_SUCCESS;
}

namespace {

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Both forms of RegQueryValueEx; `function` names the one called. Text values are kept as their
// writer gave their bytes; the wide form gives them as UTF-8 turned into wide characters of the
// host's size (an ASCII text reads the same either way).
LSTATUS QueryValue(const char* function, bool wide, HKEY hKey, const char* name, LPDWORD lpType, LPBYTE lpData,
                   LPDWORD lpcbData) {
    if (DWORD e = detail::Enter(function)) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_QUERY_VALUE, &k)) return rc;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Value* v = FindValue(k, name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    const std::vector<BYTE>* data = &v->data;
    std::vector<BYTE> wideText;
    if (wide && IsTextType(v->type)) {
        std::wstring text = detail::Wide(std::string(v->data.begin(), v->data.end()));
        wideText.assign(reinterpret_cast<const BYTE*>(text.data()),
                        reinterpret_cast<const BYTE*>(text.data()) + text.size() * sizeof(wchar_t));
        data = &wideText;
    }
    DWORD size = static_cast<DWORD>(data->size());
    if (!lpcbData) return ERROR_SUCCESS;
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData && size) std::memcpy(lpData, data->data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
    return QueryValue("RegQueryValueExA", false, hKey, lpValueName, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (DWORD e = detail::Enter("RegSetValueExA")) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_SET_VALUE, &k)) return rc;
    if (cbData && !lpData) return ERROR_INVALID_PARAMETER;
    const char* name = lpValueName ? lpValueName : "";
    Value* v = FindValue(k, name);
    if (!v) {
        k->values.push_back(Value{name, dwType, {}});
        v = &k->values.back();
    }
    v->type = dwType;
    v->data.assign(lpData, lpData + cbData);
    if (detail::Recording()) Record("reg-set", PathOf(k) + " : " + name + " (" + std::to_string(cbData) + " bytes)");
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    if (DWORD e = detail::Enter("RegDeleteValueA")) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_SET_VALUE, &k)) return rc;
    const char* name = lpValueName ? lpValueName : "";
    size_t length = std::strlen(name);
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (SameName(it->name, name, length)) {
            Record("reg-delete", detail::Recording() ? PathOf(k) + " : " + it->name : std::string());
            k->values.erase(it);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (DWORD e = detail::Enter("RegDeleteKeyA")) return static_cast<LSTATUS>(e);
    Key* parent;
    if (LSTATUS rc = Usable(hKey, 0, &parent)) return rc;
    Key* k = Walk(parent, lpSubKey);
    if (!k || k == parent) return k ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
    if (!k->subkeys.empty()) return ERROR_ACCESS_DENIED;
    Key* owner = k->parent;
    for (auto it = owner->subkeys.begin(); it != owner->subkeys.end(); ++it) {
        if (it->get() == k) {
            // Handles still open on it see a deleted key, as on Windows.
            std::shared_ptr<Key> dead(it->release());
            dead->deleted = true;
            owner->subkeys.erase(it);
            reg().graveyard.push_back(dead);
            break;
        }
    }
    Record("reg-delete-key", detail::Recording() ? PathOf(parent) + "\\" + (lpSubKey ? lpSubKey : "") : std::string());
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // An injected failure still releases the handle: Windows fails a close only for a handle that
    // is not open, and a sweep must not count the fault itself as a leak of the tool's.
    DWORD injected = detail::Enter("RegCloseKey");
    if (Root(hKey)) return static_cast<LSTATUS>(injected);
    auto& handles = reg().handles;
    for (auto& open : handles)
        if (open.first == reinterpret_cast<uintptr_t>(hKey)) {
            open = handles.back();
            handles.pop_back();
            return static_cast<LSTATUS>(injected);
        }
    return ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
    std::string name = detail::Utf8(lpValueName);
    return QueryValue("RegQueryValueExW", true, hKey, name.c_str(), lpType, lpData, lpcbData);
}

// The wide form takes a text value in wide characters and keeps it as UTF-8.
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    std::string name = detail::Utf8(lpValueName);
    std::string bytes;
    if (lpData != nullptr && IsTextType(dwType))
        bytes = detail::Utf8(reinterpret_cast<const wchar_t*>(lpData), cbData / sizeof(wchar_t));
    else if (lpData != nullptr)
        bytes.assign(reinterpret_cast<const char*>(lpData), cbData);
    detail::g_wideName = "RegSetValueExW";
    LSTATUS rc = RegSetValueExA(hKey, name.c_str(), 0, dwType, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size()));
    detail::g_wideName = nullptr;
    return rc;
}
