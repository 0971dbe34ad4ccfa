// A stand-in plug-in for the user-interface library: loads the real library and answers its queries.
#pragma once
#include <json/json.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/ui_contract.h"
#include "support/file_text.h"
#include "support/loaded_uilib.h"
#include "support/query_answers.h"
#include "support/temp_root.h"

// What the stand-in answers, set by each test before ShowDialog.
struct StubAnswers : QueryAnswers {
  int32_t nInterval = 1000;
  HWND hCallbackWnd = reinterpret_cast<HWND>(0x1001);
};

// What the library asked.
struct DetailCall {
  std::string strFile;
  std::string strGroup;
  std::vector<std::string> channels;
  int32_t nChannelType = -1;
};
struct StubCalls {
  std::vector<std::string> fileListGroups;
  std::vector<std::string> channelFiles;
  std::vector<DetailCall> details;
};

class CUiLibHarness {
 public:
  CUiLibHarness();  // loads the library; charts and record go to a fresh temporary folder
  ~CUiLibHarness() = default;
  CUiLibHarness(const CUiLibHarness&) = delete;
  CUiLibHarness& operator=(const CUiLibHarness&) = delete;

  bool Loaded() const { return m_lib.Loaded(); }

  // Adds a group to the table given to ShowDialog.
  void AddGroup(const std::string& strCode, const std::string& strDesc, int32_t nNumber);
  // Adds an analogue channel to the channel answer (list and record alike).
  void AddAnalogue(const std::string& strName, float fMin, float fMax);

  void Show(const std::list<std::string>& firstFiles, const std::list<std::string>& chartColours, int32_t nGrid,
            const char* pszBkColor);
  // ShowDialog without placement, group table or background text.
  void ShowWithNullPointers();
  void Close();

  // The library's record of the dialog, read from its file.
  Json::Value Record() const;
  const std::string& Folder() const { return m_strFolder; }

  StubAnswers answers;
  StubCalls calls;
  FR_GROUP_TABLE table = {};
  HWND hWnd = reinterpret_cast<HWND>(0x1001);

 private:
  static void GetFRFileByGroupCode(const char* groupCode, CPlugFaultRecord* pPlug);
  static void GetChannelInofByFileName(const char* fileName, const char* groupCode, CPlugFaultRecord* pPlug);
  static void GetFRFileDetail(const char* fileName, const char* groupCode, std::list<std::string> channelNames,
                              int32_t channelType, CPlugFaultRecord* pPlug);

  CTempFolder m_folder{"fruilib-"};  // removed after the library is closed
  std::string m_strFolder;
  CLoadedUiLib m_lib{FR_UILIB_PATH};
};
