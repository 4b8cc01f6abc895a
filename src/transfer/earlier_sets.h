// Where an export waits before it counts, and where the sets it displaces go. Only an export that
// ended well takes the place of the connection's earlier files at the profile folder's top, the
// one place a restore adds from. Files of earlier exports are kept in a numbered folder of their
// own under "Earlier", never deleted and never added again; a restore never lists folders.
#pragma once
#include <cstddef>

#include "platform/texts.h"
#include "platform/win32.h"
#include "transfer/name_list.h"

// "<folder>\Exporting", where netsh writes. Returns the length of the search for what it wrote
// ("<staging>\*.xml"), the longest path the export's own steps build: when that is below
// TEXT_CHARS, every one of them fits; otherwise `staging` is cut.
size_t StagingFolderIn(wchar_t (&staging)[TEXT_CHARS], const wchar_t* folder);

// A fresh, empty staging folder: one left by an export that was killed keeps its files, set
// aside. The error of the step that failed.
DWORD PrepareStaging(const wchar_t* folder, const wchar_t* staging);

// Moves the listed names (the first `count` of them, all by default) from one folder to another;
// the error of the first that did not move. `*moved` counts those that did.
DWORD MoveNames(const NameList& names, const wchar_t* from, const wchar_t* to, size_t* moved = nullptr,
                size_t count = static_cast<size_t>(-1));

// Moves every listed name, or, when one does not move, moves back those that did: a restore adds
// only what the folder's top holds, and an export split between two folders is whole in neither.
DWORD MoveAllOrNone(const NameList& names, const wchar_t* from, const wchar_t* to);

// Sets the listed files of `from` aside into a new numbered folder under "<folder>\Earlier", named
// in `kept`: all of them or, when one does not move, none. Nothing to set aside is success.
DWORD SetAside(const NameList& names, const wchar_t* from, const wchar_t* folder, wchar_t (&kept)[TEXT_CHARS]);
