// winsim kernel32: directory search.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kernel_state.h"

namespace winsim {

using namespace kernel;

namespace {

// Wildcard match of a file name against a mask with * and ?, ignoring ASCII case.
bool MaskMatch(const char* mask, const char* name) {
    // The whole name has to be used up, so a mask without a star never matches just a prefix.
    if (*mask == 0) return *name == 0;
    // The star first tries to stand for nothing, then swallows one character and tries again. For
    // "*.exe" and "a.exe" it takes "a", and the rest matches literally.
    if (*mask == '*') return MaskMatch(mask + 1, name) || (*name && MaskMatch(mask, name + 1));
    // Comes after the star case so that "a*" still matches "a", and before the question mark,
    // which needs a character to stand for.
    if (*name == 0) return false;
    if (*mask == '?' ||
        std::toupper(static_cast<unsigned char>(*mask)) == std::toupper(static_cast<unsigned char>(*name)))
        return MaskMatch(mask + 1, name + 1);
    return false;
}

void FillFind(const FsEntry& e, LPWIN32_FIND_DATAA fd) {
    // Zeroing also supplies the terminator: strncpy adds none when the name fills its limit of
    // MAX_PATH - 1.
    std::memset(fd, 0, sizeof(*fd));
    fd->dwFileAttributes = e.dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    std::strncpy(fd->cFileName, e.name.c_str(), MAX_PATH - 1);
}

void FillFindW(const FsEntry& e, LPWIN32_FIND_DATAW fd) {
    std::memset(fd, 0, sizeof(*fd));
    fd->dwFileAttributes = e.dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    std::wstring name = detail::Wide(e.name);
    // Leaves room for the final zero that the memset has already put there.
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::copy(name.begin(), name.begin() + static_cast<long>(n), fd->cFileName);
}

}  // namespace

void SetListingOrder(const std::string& folder, const std::vector<std::string>& names) {
    // Keyed like the lookup in FindFirstFileA, by upper-case folder path. Listed names need not
    // exist; they only rank entries that do.
    k().listingOrder[detail::Upper(Normalize(folder))] = names;
}

}  // namespace winsim

using namespace winsim;
using namespace winsim::kernel;

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    // A null pattern names no folder and fails like one that is not there, rather than crashing
    // the test through a string made from null.
    std::string pattern = lpFileName ? lpFileName : "";
    // Recorded before any failure is decided, so refused searches show up as well.
    Record("find-first", detail::Recording() ? pattern : std::string());
    if (DWORD e = detail::Enter("FindFirstFileA")) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    std::string folder, mask;
    SplitPath(pattern, &folder, &mask);
    std::string uf = detail::Upper(folder);
    auto it = k().folders.find(uf);
    if (it == k().folders.end()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // A copy, so sorting leaves the folder itself alone and later changes to it do not disturb a
    // search under way.
    std::vector<FsEntry> entries = it->second;
    auto order = k().listingOrder.find(uf);
    if (order != k().listingOrder.end()) {
        // Listed names rank by position, the others after them by `seq`: with three names listed,
        // an unlisted entry with seq 7 ranks 10.
        auto rank = [&](const FsEntry& e) {
            for (size_t i = 0; i < order->second.size(); ++i)
                if (detail::EqualNoCase(order->second[i], e.name)) return static_cast<long>(i);
            return static_cast<long>(order->second.size()) + e.seq;
        };
        std::stable_sort(entries.begin(), entries.end(),
                         [&](const FsEntry& a, const FsEntry& b) { return rank(a) < rank(b); });
    }
    auto s = std::make_shared<Search>();
    for (const FsEntry& e : entries)
        if (MaskMatch(mask.c_str(), e.name.c_str())) s->matches.push_back(e);
    // No handle is made for an empty result, so a search opened here has at least one match, which
    // FindFirstFileW relies on.
    if (s->matches.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    FillFind(s->matches[0], lpFindFileData);
    // `next` is the index of the match to hand out next; the first has just been given.
    s->next = 1;
    return NewHandle(Kind::Search, pattern, s);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (DWORD e = detail::Enter("FindNextFileA")) {
        SetLastError(e);
        return FALSE;
    }
    auto it = k().handles.find(reinterpret_cast<uintptr_t>(hFindFile));
    if (it == k().handles.end() || it->second.kind != Kind::Search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search& s = *it->second.search;
    // With two matches, the first FindNextFileA call gives index 1 and the second stops here. The
    // handle stays open until FindClose.
    if (s.next >= s.matches.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    FillFind(s.matches[s.next++], lpFindFileData);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) { return Release(hFindFile, true, detail::Enter("FindClose")); }

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    std::string pattern = detail::Utf8(lpFileName);
    // Only satisfies the ANSI call; the caller's record is filled from the stored match, whose
    // full name is converted afresh.
    WIN32_FIND_DATAA narrow;
    HANDLE h = AsWide("FindFirstFileW", [&] { return FindFirstFileA(pattern.c_str(), &narrow); });
    if (h != INVALID_HANDLE_VALUE)
        FillFindW(k().handles[reinterpret_cast<uintptr_t>(h)].search->matches[0], lpFindFileData);
    return h;
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    WIN32_FIND_DATAA narrow;
    BOOL ok = AsWide("FindNextFileW", [&] { return FindNextFileA(hFindFile, &narrow); });
    if (ok) {
        const Search& s = *k().handles[reinterpret_cast<uintptr_t>(hFindFile)].search;
        // FindNextFileA has already moved `next` on, so the match it gave is one back.
        FillFindW(s.matches[s.next - 1], lpFindFileData);
    }
    return ok;
}
