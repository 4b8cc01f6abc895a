// The saved set: which files a backup of this tool saved, with their SHA-256, kept beside the
// exports as "<PREFIX>.saved" (UTF-8, one line each, CR LF between them):
//
//   profile-set 1
//   adapter <prefix>          the hardware-ID prefix the backup was run for
//   connection <name>         the connection the profiles were exported from
//   F<TAB><sha256><TAB><file> a file the backup saved, its SHA-256 in lower-case hex
//   end                       the record is whole
//
// A restore adds only the files the record names, and only while their bytes are the bytes that
// were saved: whoever can drop a file into the folder cannot have it added with administrator
// rights. The record is named after the prefix, not the connection, because a reinstall often
// renames the connection ("... 2") while the installer names the adapter as before.
#pragma once
#include "platform/texts.h"
#include "platform/win32.h"
#include "transfer/name_list.h"
#include "transfer/profile_folder.h"
#include "transfer/sha256.h"

// Each entry of a saved set in a NameList: the 64 hex digits of the hash, then the file's name.
enum { HASH_CHARS = SHA256_HEX_CHARS };

enum class RecordState { Missing, Whole, CutShort, NotOurs, Unreadable };

// "<folder>\<PREFIX>.saved": the prefix in capitals (hardware IDs match without case), each
// character a file name may not hold, the backslash first, as '#'. False for an empty prefix or
// a path that would not fit.
bool SavedRecordPath(wchar_t (&path)[FILE_PATH_CHARS], const wchar_t* folder, const char* prefix);

// Reads the adapter's record: each saved file into `entries` (hash, then name), the connection it
// was saved from into `connection`. A record that does not begin as ours, or was made for
// another prefix, is NotOurs and yields nothing.
RecordState ReadSavedRecord(const wchar_t* path, const char* prefix, NameList& entries,
                            wchar_t (&connection)[TEXT_CHARS], DWORD* error);

// Writes the adapter's record afresh: the older one is removed first, so that a record is never a
// mix of two backups; one cut short by a kill is read as cut short. `saved` holds entries as
// ReadSavedRecord yields them.
DWORD WriteSavedRecord(const wchar_t* path, const char* prefix, const wchar_t* connection, const NameList& saved);

// The entry of a saved set that names `fileName`, or null.
wchar_t* FindSaved(NameList& entries, const wchar_t* fileName);
