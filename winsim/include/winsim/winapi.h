// The part of the Win32 API that Corvane and its tests use, as winsim provides it off Windows.
// Types have the widths the documented ABI gives them (DWORD and LONG are 32 bits even where
// the host's long is 64); constants carry their documented values.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// Zero is false and any other value is true, so results are tested against FALSE or zero. A
// comparison with TRUE misses a success reported as, say, 4.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
// Wide text is the host's wchar_t: UTF-16 on Windows, UTF-32 here. The tool counts characters,
// never bytes of it, so nothing depends on the difference.
typedef wchar_t WCHAR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR SIZE_T;
// As wide as a pointer despite its name: 64 bits on a 64-bit host. A pointer cast through DWORD
// instead would lose its upper half.
typedef ULONG_PTR DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Registry calls return their error code directly, and zero is success, so a plain truth test on
// the result is true on failure, the reverse of the BOOL functions.
typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
// Being void*, it accepts any object pointer without a cast, an HKEY included. The compiler will
// not object to a registry key passed to CloseHandle.
typedef void* HANDLE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef BOOL* PBOOL;
typedef LONG* PLONG;
typedef DWORD* PDWORD;
typedef HANDLE* PHANDLE;
#define VOID void

// The handle types under the names the platform's headers give them, so that a type in a
// compiler message reads the same on winsim and on Windows.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
struct HKEY__;
// A pointer to a struct that is declared but not defined here. Each such handle is a type of its
// own, so an HWND passed where an HKEY is expected does not compile.
typedef HKEY__* HKEY;
typedef HKEY* PHKEY;
struct HWND__;
typedef HWND__* HWND;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HDC__;
typedef HDC__* HDC;
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

typedef INT_PTR(WINAPI* FARPROC)();
// DialogBoxParamA hands its dwInitParam to this procedure as the LPARAM of WM_INITDIALOG.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
// Counts the terminating null, so a buffer of this size holds at most 259 characters of text.
#define MAX_PATH 260

// Carries a 16-bit number in a pointer. The WORD cast drops higher bits: 101 becomes the pointer
// value 0x65, and 0x10065 becomes 0x65 too.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
// True when nothing is set above the low 16 bits, so 0x65 is a number and not an address. Code
// that accepts either form must test this before reading the pointer as text.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// Error codes.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
// Ends a FindNextFile loop normally; any other code after a FALSE result is a real failure.
// Registry enumeration ends with ERROR_NO_MORE_ITEMS instead.
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_DISK_FULL 112L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
// Enter in core.cpp returns this for each call from the number given to KillFromCall onward. With
// 3, calls 1 and 2 proceed and call 3 gets this code, ahead of any fault injected for it.
#define ERROR_PROCESS_ABORTED 1067L
#define ERROR_NOT_OWNER 288L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_ENVVAR_NOT_FOUND 203L
// The caller's buffer was too small for the registry data, as distinct from ERROR_NO_MORE_ITEMS,
// which ends an enumeration.
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TIMEOUT 1460L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_KEY_DELETED 1018L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_INVALID_DATA 13L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_SERVICE_NOT_ACTIVE 1062L
#define ERROR_NOT_FOUND 1168L

// Code pages.
#define CP_ACP 0
#define CP_UTF8 65001
#define WC_NO_BEST_FIT_CHARS 0x00000400

// Registry.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
// The LONG cast makes the value negative, so widening sign-extends it: on a 64-bit host this is
// 0xFFFFFFFF80000001. It is a reserved number, not an address, and must not be dereferenced.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

// As a macro, this name replaces every later identifier spelt DELETE, enumerators included, in any
// file that includes this header.
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
// The five rights above combined: 0x10000, 0x20000, 0x40000, 0x80000 and 0x100000.
// STANDARD_RIGHTS_REQUIRED is the same set without SYNCHRONIZE.
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
// Selects a registry view and grants no access. It is combined with the access rights, and code
// that must meet the same key again has to ask for the same view.
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
// READ_CONTROL (0x20000) with query 0x1, enumerate 0x8 and notify 0x10. It holds no right to set
// or create.
#define KEY_READ 0x20019
// READ_CONTROL (0x20000) with set 0x2 and create 0x4. It lacks KEY_QUERY_VALUE, so reading a value
// back needs KEY_READ as well.
#define KEY_WRITE 0x20006
#define KEY_EXECUTE KEY_READ
// The required standard rights 0xF0000 with the six key rights, which add up to 0x3F. Neither
// WOW64 view bit is in it, so a caller that needs one adds it.
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
// The text is stored with its %NAME% references unexpanded; reading the value does not expand
// them.
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define REG_OPTION_NON_VOLATILE 0
// One of these two comes back through lpdwDisposition of RegCreateKeyExA, the way to tell a new
// key from one that was already there.
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

// Files and devices.
#define GENERIC_READ 0x80000000
#define GENERIC_WRITE 0x40000000
// Asked for without general write access, it makes each write land at the end of the file, so
// existing content is not overwritten.
#define FILE_APPEND_DATA 0x0004
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
// The five dispositions are alternatives, not bits: CREATE_NEW combined with CREATE_ALWAYS would
// give 3, which is OPEN_EXISTING.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// All bits set, so a null test does not catch it. CreateFile and FindFirstFile fail with this
// value, while CreateMutexW fails with null.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
// Every bit is set, so it must be ruled out before single attributes are tested: a missing path
// would otherwise pass the FILE_ATTRIBUTE_DIRECTORY test.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// Text conversion.
#define CP_ACP 0
// Both code pages are also defined further up. A macro may be defined again only with the same
// tokens, so the two copies have to change together.
#define CP_UTF8 65001

// Processes.
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define DETACHED_PROCESS 0x00000008
// wShowWindow in the startup record is ignored unless dwFlags contains this bit.
#define STARTF_USESHOWWINDOW 0x00000001
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 258L
// The wait did give the caller the mutex, but its former owner ended without releasing it, so the
// data it guards may be half changed.
#define WAIT_ABANDONED 0x00000080L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
// A process may also exit with 259, so the exit code alone does not prove that it still runs; a
// wait on its handle does.
#define STILL_ACTIVE 259

// Windows and messages.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_RESTORE 9

#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_ICONERASEBKGND 0x0027
#define WM_QUERYDRAGICON 0x0037
// The LPARAM points to a COPYDATASTRUCT that is valid only while the message is handled. It must
// therefore be sent, not posted, and the receiver copies what it wants to keep.
#define WM_COPYDATA 0x004A
#define WM_SETICON 0x0080
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

#define ICON_SMALL 0
#define ICON_BIG 1
#define IDOK 1
#define IDCANCEL 2
#define SM_CXICON 11
#define SM_CYICON 12

#define ICC_WIN95_CLASSES 0x000000FF

// Puts l in the low 16 bits and h in the next 16, each cut to 16 bits: MAKEWPARAM(1, 2) is
// 0x20001.
#define MAKEWPARAM(l, h) \
    ((WPARAM)(DWORD)(((WORD)(((DWORD_PTR)(l)) & 0xffff)) | (((DWORD)((WORD)(((DWORD_PTR)(h)) & 0xffff))) << 16)))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Shifts before masking, so bits above the lowest 32 of a 64-bit parameter are dropped: 0x20001
// gives 2.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))

// Version record.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_PLATFORM_WIN32_CE 3
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

// Two halves of one 64-bit count, compared high half first. The struct is only 4-byte aligned, so
// the halves are combined by shifting and not by casting its address to a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// The records that carry text come in an ANSI and a wide form, alike but for the character.
namespace winsim {

template <typename Char>
struct StartupInfoOf {
    // Set to the size of the record before it is passed. The remaining fields should be zeroed,
    // since the callee reads them.
    DWORD cb;
    Char* lpReserved;
    Char* lpDesktop;
    Char* lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};

template <typename Char>
struct FindDataOf {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The upper 32 bits of the size: 1 here with 0 in nFileSizeLow means 4294967296 bytes. The low
    // half alone would call that file empty.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    // The bare name without its directory, so the caller joins it to the searched path before
    // opening or deleting the file.
    Char cFileName[MAX_PATH];
    Char cAlternateFileName[14];
};

}  // namespace winsim

// An alias of a template instance, so it cannot be forward declared or written as "struct
// STARTUPINFOA".
typedef winsim::StartupInfoOf<CHAR> STARTUPINFOA;
typedef STARTUPINFOA* LPSTARTUPINFOA;
typedef winsim::StartupInfoOf<WCHAR> STARTUPINFOW;
typedef STARTUPINFOW* LPSTARTUPINFOW;

// After a successful CreateProcess the caller owns both handles and closes each of them, the
// thread's too, even if it uses only the process.
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;

// Begins with the same six fields in the same order as OSVERSIONINFOA, so its address can be cast
// for GetVersionExA. dwOSVersionInfoSize, set beforehand, tells the callee which form it was
// given.
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
// Five DWORDs are 20 bytes, and 128 characters make 148. The longer form adds three WORDs and two
// BYTEs, 8 bytes, with no padding.
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA is 148 bytes");
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "OSVERSIONINFOEXA is 156 bytes");

typedef winsim::FindDataOf<CHAR> WIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA* LPWIN32_FIND_DATAA;
typedef winsim::FindDataOf<WCHAR> WIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW* LPWIN32_FIND_DATAW;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    // A count of bytes, not characters. A text receiver should rely on it and not on a terminator,
    // which the sender may have left out.
    DWORD cbData;
    PVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
typedef INITCOMMONCONTROLSEX* LPINITCOMMONCONTROLSEX;

// Right and bottom lie just outside the area, so left 0 and right 32 is a width of 32.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// The weekday stands between month and day, so a positional initialiser must supply it third.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// Modules.
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// The WLAN service's types, as wlanapi.h lays them out. Its functions are not declared here:
// the tool looks them up in wlanapi.dll at run time, and winsim hands them out from there.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
#define WLAN_MAX_NAME_LENGTH 256
#define WLAN_PROFILE_GROUP_POLICY 0x00000001
#define WLAN_PROFILE_USER 0x00000002
// Its size follows the host's wchar_t: 256 * 4 + 4 = 1028 bytes with 4-byte characters, 516 with
// 2-byte ones. Steps through a list must use sizeof, not a fixed number.
struct WLAN_PROFILE_INFO {
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DWORD dwFlags;
};
typedef WLAN_PROFILE_INFO* PWLAN_PROFILE_INFO;
struct WLAN_PROFILE_INFO_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    // Declared with one entry but followed by dwNumberOfItems of them in the same block. With
    // 1028-byte entries, three need 8 + 3 * 1028 = 3092 bytes. When the count is zero, even the
    // first entry must not be read.
    WLAN_PROFILE_INFO ProfileInfo[1];
};
typedef WLAN_PROFILE_INFO_LIST* PWLAN_PROFILE_INFO_LIST;

// Left incomplete, so callers can pass a null pointer to ReadFile and WriteFile but cannot create
// such a record from this header.
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// The functions have C linkage, as Windows gives its API: each symbol is the plain name, and
// no two functions may share a name (no overloads).
extern "C" {

// Registry.
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);
// lpcchName goes in as the capacity with the terminator and comes back as the length without it,
// so it must be reset before every call. Deleting keys during the walk shifts the indices that
// follow.
LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);
LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                             LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// lpcbData counts bytes both ways, and a null lpData asks for the size only. Stored text may lack
// its terminator, so the reader adds one.
LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData);
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// On Windows this refuses a key that still has subkeys, so a tree is removed from its leaves
// upward.
LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LSTATUS WINAPI RegCloseKey(HKEY hKey);

// Kernel.
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD dwErrCode);
// Sleep, GetTickCount and GetLocalTime are not in kFunctions in core.cpp, so naming one in
// FailCall or BeforeCall aborts the test.
void WINAPI Sleep(DWORD dwMilliseconds);
// Wraps at 32 bits, so elapsed time is taken by DWORD subtraction: from 0xFFFFFFFB to 5 gives 10.
DWORD WINAPI GetTickCount();
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped);
// TRUE with zero bytes read means the end of the file, not a failure.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);
BOOL WINAPI CloseHandle(HANDLE hObject);
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
// With cbMultiByte -1 the terminator is converted and counted: "abc" gives 4. With an explicit 3
// it gives 3 and writes no terminator. A cchWideChar of 0 asks for the needed size.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);
BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
// A result equal to nSize means that the path was cut short, so only a smaller nonzero result is a
// whole path.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// Success returns the length without the terminator; a buffer that is too small returns the needed
// size with it. A result of uSize or more therefore means nothing usable was written.
UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Security descriptors: winsim keeps the SDDL text a descriptor was built from, and records it on
// the folder or mutex made with it (control.h: AccessOf).
typedef void* PSECURITY_DESCRIPTOR;
typedef void* HLOCAL;
typedef ULONG* PULONG;
#define SDDL_REVISION_1 1
BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                 DWORD StringSDRevision,
                                                                 PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                 PULONG SecurityDescriptorSize);
// Releases the descriptor made by the conversion function above, which the caller owns.
HLOCAL WINAPI LocalFree(HLOCAL hMem);
// If the mutex already exists, the call still returns a handle, sets ERROR_ALREADY_EXISTS and
// ignores bInitialOwner. The caller must then wait to become the owner.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
BOOL WINAPI ReleaseMutex(HANDLE hMutex);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
// Search handles are closed here and not with CloseHandle.
BOOL WINAPI FindClose(HANDLE hFindFile);
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);
HANDLE WINAPI GetCurrentProcess();
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
LPSTR WINAPI GetCommandLineA();

// The wide forms of the calls that carry paths, names and command lines.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Faults match by name in Enter, so one injected into CreateDirectoryA leaves CreateDirectoryW
// alone, and the reverse.
BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);
BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
// lpCommandLine must be writable, because Windows may modify the buffer during the call; a string
// literal will not do.
BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
// With CP_UTF8, lpDefaultChar and lpUsedDefaultChar must be null, or the call fails on Windows.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

// Window manager and common controls.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam);
// Ends the dialog's modal loop; nResult becomes the return value of DialogBoxParamA.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
// A window's second call with the same nIDEvent replaces the running timer and starts its interval
// again.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI IsIconic(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns 0 on failure or timeout; the receiver's own answer arrives through lpdwResult and is
// meaningful only after a nonzero return.
LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                   PDWORD_PTR lpdwResult);
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
int WINAPI GetSystemMetrics(int nIndex);
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
// Pairs with each BeginPaint and takes the same record that call filled.
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

}  // extern "C"
