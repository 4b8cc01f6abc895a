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
    std::string name;
    std::string path;  // "HKLM\\A\\B", for the timeline
    Key* parent = nullptr;
    std::vector<std::unique_ptr<Key>> subkeys;  // kept in case-insensitive name order
    std::vector<Value> values;
    bool deleted = false;
};

struct OpenKey {
    Key* key;  // a deleted key stays alive in the graveyard while handles hold it
    REGSAM sam;
};

struct Registry {
    Key hklm, hkcu, hkcr, hku;
    std::map<uintptr_t, OpenKey> handles;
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
    auto it = reg().handles.find(reinterpret_cast<uintptr_t>(h));
    if (it == reg().handles.end()) return nullptr;
    *sam = it->second.sam;
    return it->second.key;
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

std::vector<std::string> Split(const char* path) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = path ? path : ""; *p; ++p) {
        if (*p == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

Key* FindChild(Key* k, const std::string& name) {
    for (auto& c : k->subkeys)
        if (detail::EqualNoCase(c->name, name)) return c.get();
    return nullptr;
}

Key* AddChild(Key* k, const std::string& name) {
    auto child = std::make_unique<Key>();
    child->name = name;
    child->path = k->path + "\\" + name;
    child->parent = k;
    Key* raw = child.get();
    std::string u = detail::Upper(name);
    auto pos = std::find_if(k->subkeys.begin(), k->subkeys.end(),
                            [&](const std::unique_ptr<Key>& c) { return detail::Upper(c->name) > u; });
    k->subkeys.insert(pos, std::move(child));
    return raw;
}

bool SameName(const std::string& name, const char* part, size_t length) {
    if (name.size() != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char x = name[i], y = part[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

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
        Key* child = nullptr;
        for (auto& c : k->subkeys)
            if (SameName(c->name, p, length)) {
                child = c.get();
                break;
            }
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
    r.handles[h] = OpenKey{k, sam};
    return reinterpret_cast<HKEY>(h);
}

Value* FindValue(Key* k, const char* name) {
    std::string n = name ? name : "";
    for (Value& v : k->values)
        if (detail::EqualNoCase(v.name, n)) return &v;
    return nullptr;
}

Key* KeyAt(HKEY root, const std::string& path) {
    Key* r = Root(root);
    return r ? Walk(r, path.c_str()) : nullptr;
}

}  // namespace

namespace detail {
void ResetRegistry() {
    Registry& r = reg();
    r.hklm = Key();
    r.hklm.path = "HKLM";
    r.hkcu = Key();
    r.hkcu.path = "HKCU";
    r.hkcr = Key();
    r.hkcr.path = "HKCR";
    r.hku = Key();
    r.hku.path = "HKU";
    r.handles.clear();
    r.graveyard.clear();
    r.nextHandle = 0x1000;
}
}  // namespace detail

int OpenKeyCount() { return static_cast<int>(reg().handles.size()); }

bool KeyExists(HKEY root, const std::string& path) { return KeyAt(root, path) != nullptr; }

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

}  // namespace winsim

using namespace winsim;

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (DWORD e = detail::Enter("RegOpenKeyExA")) return static_cast<LSTATUS>(e);
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    Key* parent;
    if (LSTATUS rc = Usable(hKey, 0, &parent)) return rc;
    Key* k = Walk(parent, lpSubKey);
    if (detail::Recording()) {
        std::string path = parent->path + (lpSubKey && *lpSubKey ? std::string("\\") + lpSubKey : std::string());
        Record("reg-open", k ? path : path + " (not found)");
    }
    if (!k) return ERROR_FILE_NOT_FOUND;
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
    for (const std::string& part : Split(lpSubKey)) {
        if (part.size() > 255) return ERROR_INVALID_PARAMETER;
        Key* child = FindChild(k, part);
        if (!child) {
            if (!created && !(parentSam & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            child = AddChild(k, part);
            created = true;
        }
        k = child;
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

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
    if (DWORD e = detail::Enter("RegQueryValueExA")) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_QUERY_VALUE, &k)) return rc;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Value* v = FindValue(k, lpValueName);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = v->type;
    DWORD size = static_cast<DWORD>(v->data.size());
    if (!lpcbData) return ERROR_SUCCESS;
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData && size) std::memcpy(lpData, v->data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (DWORD e = detail::Enter("RegSetValueExA")) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_SET_VALUE, &k)) return rc;
    if (cbData && !lpData) return ERROR_INVALID_PARAMETER;
    std::string name = lpValueName ? lpValueName : "";
    Value* v = FindValue(k, name.c_str());
    if (!v) {
        k->values.push_back(Value{name, dwType, {}});
        v = &k->values.back();
    }
    v->type = dwType;
    v->data.assign(lpData, lpData + cbData);
    if (detail::Recording()) Record("reg-set", k->path + " : " + name + " (" + std::to_string(cbData) + " bytes)");
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    if (DWORD e = detail::Enter("RegDeleteValueA")) return static_cast<LSTATUS>(e);
    Key* k;
    if (LSTATUS rc = Usable(hKey, KEY_SET_VALUE, &k)) return rc;
    std::string name = lpValueName ? lpValueName : "";
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (detail::EqualNoCase(it->name, name)) {
            Record("reg-delete", k->path + " : " + it->name);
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
    Record("reg-delete-key", parent->path + "\\" + (lpSubKey ? lpSubKey : ""));
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // An injected failure still releases the handle: Windows fails a close only for a handle that
    // is not open, and a sweep must not count the fault itself as a leak of the tool's.
    DWORD injected = detail::Enter("RegCloseKey");
    if (Root(hKey)) return static_cast<LSTATUS>(injected);
    if (reg().handles.erase(reinterpret_cast<uintptr_t>(hKey)) == 0) return ERROR_INVALID_HANDLE;
    return static_cast<LSTATUS>(injected);
}
