// An frserver object serving a temporary data folder on a free loopback port, and a client for it.
#pragma once
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <json/value.h>

#include "support/temp_root.h"
#include "standins/comtrade/comtrade_types.h"
#include "standins/frserver/fr_server.h"

// One reply as the client saw it.
struct CPosted {
  int nHttpStatus = 0;  // 0 when the request did not get through
  std::string strBody;
  Json::Value root;  // the parsed body; null when it is not JSON
  unsigned Result() const { return root.isObject() && root["result"].isUInt() ? root["result"].asUInt() : 0; }
};

// Posts a body to http://127.0.0.1:<port>/<name>.
CPosted PostRequest(int nPort, const std::string& strName, const std::string& strBody);

class CRunningServer {
 public:
  CRunningServer(const std::filesystem::path& dataDir, const CServerSettings& settings = CServerSettings());
  ~CRunningServer();
  int Port() const { return m_nPort; }
  CPosted Post(const std::string& strName, const std::string& strBody) const {
    return PostRequest(m_nPort, strName, strBody);
  }

 private:
  std::unique_ptr<CFrServer> m_server;
  std::thread m_thread;
  int m_nPort = 0;
};

// The sample data of fr_samplegen in a temporary folder, with a server on it.
class SampleServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static CTempFolder* s_pFolder;
  static CRunningServer* s_pServer;
};

// The request documents the plug-in sends.
std::string FileListRequest(const std::string& strGroup);
std::string ChannelInfoRequest(const std::string& strGroup, const std::string& strFile);
std::string FileInfoRequest(const std::string& strGroup, const std::string& strFile,
                            const std::vector<std::string>& channels, int nChannelType);

// The recording as the reader sees it, for comparing with what the server answers.
CComtradeRecording ReadRecording(const std::filesystem::path& path, const std::string& strEncoding = "UTF-8");
