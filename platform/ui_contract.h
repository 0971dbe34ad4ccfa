// What the plug-in and the user-interface library exchange: records shared by address or value,
// and the signatures of the library's exports and of the plug-in's three queries.
#pragma once
#include <cstddef>
#include <list>
#include <string>

#include "platform/win_types.h"

class CPlugFaultRecord;

// Records are little-endian, fields back to back. Only entry points and handles grow
// to pointer size in a 64-bit build; every other offset is the documented one.
#pragma pack(push, 4)

struct UI_PARAM {
  HWND hParentWnd;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

struct FR_GROUP {
  char code[40];
  char desc[80];
  int32_t number;
};

typedef void (*PFN_GETFRFILEBYGROUPCODE)(const char* groupCode, CPlugFaultRecord* pPlug);
typedef void (*PFN_GETCHANNELINOFBYFILENAME)(const char* fileName, const char* groupCode, CPlugFaultRecord* pPlug);
typedef void (*PFN_GETFRFILEDETAIL)(const char* fileName, const char* groupCode, std::list<std::string> channelNames,
                                    int32_t channelType, CPlugFaultRecord* pPlug);

struct FR_GROUP_TABLE {
  int32_t count;
  FR_GROUP groups[64];
  PFN_GETFRFILEBYGROUPCODE pfnGetFRFileByGroupCode;
  PFN_GETCHANNELINOFBYFILENAME pfnGetChannelInofByFileName;
  PFN_GETFRFILEDETAIL pfnGetFRFileDetail;
};

struct FR_AI_INFO {
  char name[64];
  float max;
  float min;
};

struct FR_CHANNEL_INFO {
  int32_t aiCount;
  uint32_t sampleCount;
  char startTime[48];
  FR_AI_INFO ai[100];
};

#pragma pack(pop)

static_assert(sizeof(FR_GROUP) == 124, "FR_GROUP layout");
static_assert(offsetof(FR_GROUP, desc) == 40 && offsetof(FR_GROUP, number) == 120, "FR_GROUP layout");
static_assert(offsetof(FR_GROUP_TABLE, groups) == 4, "FR_GROUP_TABLE layout");
static_assert(offsetof(FR_GROUP_TABLE, pfnGetFRFileByGroupCode) == 7940, "FR_GROUP_TABLE layout");
static_assert(sizeof(FR_GROUP_TABLE) == 7940 + 3 * sizeof(void*), "FR_GROUP_TABLE layout");
static_assert(sizeof(FR_AI_INFO) == 72 && offsetof(FR_AI_INFO, min) == 68, "FR_AI_INFO layout");
static_assert(offsetof(FR_CHANNEL_INFO, startTime) == 8 && offsetof(FR_CHANNEL_INFO, ai) == 56,
              "FR_CHANNEL_INFO layout");
static_assert(sizeof(FR_CHANNEL_INFO) == 7256, "FR_CHANNEL_INFO layout");
static_assert(sizeof(UI_PARAM) == sizeof(HWND) + 16, "UI_PARAM layout");
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(FR_GROUP_TABLE) == 7952 && sizeof(UI_PARAM) == 20, "32-bit record sizes");
#endif

// Exports of the user-interface library, C linkage, default calling convention.
typedef void (*PFN_SHOWDIALOG)(UI_PARAM* pParam, FR_GROUP_TABLE* pGroupTable, std::list<std::string> fileNames,
                               std::list<std::string> chartColors, int32_t gridLineVisible, const char* bkColor,
                               CPlugFaultRecord* pPlug);
typedef void (*PFN_CLOSEDIALOG)(HWND hParentWnd);
typedef void (*PFN_UPDATEFRFILELIST)(std::list<std::string> fileNames, HWND hParentWnd);
typedef void (*PFN_UPDATECHANNEL)(std::list<std::string> aiNames, std::list<std::string> diNames,
                                  FR_CHANNEL_INFO channelInfo, HWND hParentWnd);
typedef void (*PFN_UPDATECHART)(std::list<std::string> chartRows, int32_t interval, HWND hParentWnd);
