// Fixture of the bounds tests: a temporary KXROOT with the plug-in's log switched on, a loopback
// server with a set reply per request name, and a real CPlugFaultRecord whose user-interface
// library is this test program (its exports record what the queries deliver).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui_contract.h"
#include "plugin/faultrecordplug.h"
#include "support/loopback_server.h"
#include "support/temp_root.h"

// What the last callbacks received.
struct BOUNDS_DELIVERY {
  int nChannelCalls = 0;
  std::list<std::string> aiNames, diNames, fileNames, chartRows;
  FR_CHANNEL_INFO channelInfo = {};
};
BOUNDS_DELIVERY& Delivered();

class BoundsTest : public testing::Test {
 protected:
  BoundsTest();
  ~BoundsTest() override;

  // The reply the server gives to a request name from now on.
  void SetReply(const std::string& strRequestName, const std::string& strBody);
  // The body of the last request of that name, parsed.
  std::string LastRequest(const std::string& strRequestName);
  // The plug-in's log file as it stands.
  std::string LogText() const;
  // FaultRecordSet.ini: the server keys, then strExtra.
  void WriteSettings(const std::string& strExtra);

  CTempRoot m_root;
  std::mutex m_mutex;
  std::map<std::string, std::string> m_replies, m_requests;
  CLoopbackServer m_server;
  std::unique_ptr<CPlugFaultRecord> m_pPlug;
};

// A text of nLength bytes of ch.
inline std::string Text(size_t nLength, char ch = 'x') { return std::string(nLength, ch); }

// True when the field holds strText followed by zeros to its end.
bool HoldsPadded(const char* pField, size_t nSize, const std::string& strText);
