// The operating-system calls the module makes, with their documented Windows behaviour.
#pragma once
#include "platform/win_types.h"

// Dynamic libraries. A bare name is found through the system's library search,
// the folder of the calling module included.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);
DWORD GetLastError();

// Integer key of an INI file: names compared without regard to case, the leading
// digits of the value (with an optional sign), nDefault when key, value or file is missing.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName);

void GetLocalTime(SYSTEMTIME* lpSystemTime);

// With a null module, the path of the host executable. Answers the length copied.
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// Creates one folder level; fails when it exists or its parent is missing.
BOOL CreateDirectoryA(LPCSTR lpPathName, LPVOID lpSecurityAttributes);

// Code-page conversion between a multibyte code page (CP_UTF8 or CP_ACP) and UTF-16.
// A cbMultiByte or cchWideChar of -1 takes the text with its terminator; a zero-sized
// output asks for the length needed.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);
