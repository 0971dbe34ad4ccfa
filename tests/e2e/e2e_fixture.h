// A platform root with sample data, a running frserver, and frhost runs against both.
#pragma once
#include <gtest/gtest.h>
#include <json/json.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_text.h"
#include "support/loopback_port.h"
#include "support/temp_root.h"

struct ModelGroup {
  std::string strCode;
  std::string strDesc;
  int nNumber = 0;
};

// What one frhost run left behind.
struct HostRun {
  int nExitCode = -1;
  std::string strOutput;  // standard output and error of the host, the plug-in and the library
  Json::Value record;     // the library's record of the dialog (null when none was written)
  std::string strLog;     // the plug-in's log file
};

class CEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts frserver on a free port of 127.0.0.1 with extra options; false when it reports none.
  bool StartServer(const std::vector<std::string>& extraArgs = {});
  // Writes FaultRecordSet.ini for the server's port, with extra lines under [General].
  void WriteSettings(int nPort, const std::string& strExtraGeneral = "");
  // Runs frhost with the environment and options given on top of the defaults, and strInput
  // as its standard input.
  HostRun RunHost(const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& args = {},
                  const std::string& strInput = "");

  // The recorder groups the plug-in is expected to list, read from the model database itself.
  std::vector<ModelGroup> ExpectedGroups() const;
  // The recording names in a group's folder (.cfg and .cff files), sorted.
  std::vector<std::string> RecordingsOf(const std::string& strGroup) const;

  CTempFolder m_folder{"fre2e-"};
  std::string m_strRoot;
  int m_nPort = 0;
  std::unique_ptr<CChildProcess> m_pServer;
};

std::vector<std::string> Texts(const Json::Value& array);

std::vector<std::string> Sorted(std::vector<std::string> texts);
