// One exported profile file as the tool reads it: its bytes' SHA-256, which vouches for it at a
// restore, and the profile it holds, which the export is checked by. netsh names each file
// "<connection>-<profile>.xml"; the profile's own name is the file's first <name> element.
#pragma once
#include "platform/texts.h"
#include "platform/win32.h"
#include "transfer/sha256.h"

// Whether a file name begins with "<connection>-", the letters A to Z in either case.
bool NamedForConnection(const wchar_t* name, const wchar_t* connectionName);

// Reads the profile file `name` of `folder` whole: its SHA-256 in lower-case hex and, when it names
// one (`*named`), its profile's name. ERROR_SUCCESS, ERROR_FILENAME_EXCED_RANGE for a path that does
// not fit, or the error that stopped the read.
DWORD ReadProfileFile(const wchar_t* folder, const wchar_t* name, char (&hex)[SHA256_HEX_CHARS + 1],
                      wchar_t (&profile)[TEXT_CHARS], bool* named);

// The profile of a file that names none, from its file name.
void ProfileFromFileName(const wchar_t* fileName, const wchar_t* connectionName, wchar_t (&profile)[TEXT_CHARS]);
