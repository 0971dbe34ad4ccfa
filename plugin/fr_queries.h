// The three queries the user-interface library calls, and the code-page conversion of channel names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "platform/module_export.h"

class CPlugFaultRecord;

extern "C" {
FR_EXPORT void GetFRFileByGroupCode(const char* groupCode, CPlugFaultRecord* pPlug);
FR_EXPORT void GetChannelInofByFileName(const char* fileName, const char* groupCode, CPlugFaultRecord* pPlug);
FR_EXPORT void GetFRFileDetail(const char* fileName, const char* groupCode, std::list<std::string> channelNames,
                               int32_t channelType, CPlugFaultRecord* pPlug);
}

// The same characters in the system's ANSI code page; characters it lacks become "?".
std::string Utf8ToAnsi(const char* pszUtf8);
// The same, cut to at most nMaxBytes before the code page's character that does not fit whole.
std::string Utf8ToAnsiWithin(const char* pszUtf8, size_t nMaxBytes);
