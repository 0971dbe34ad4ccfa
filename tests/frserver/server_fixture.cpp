// An frserver object serving a temporary data folder on a free loopback port, and a client for it.
#include <gtest/gtest.h>

#include "tests/frserver/server_fixture.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/writer.h>

#include "support/compact_json.h"
#include "standins/comtrade/comtrade_reader.h"
#include "standins/samplegen/sample_set.h"

// Each call makes its own client, so no connection is shared between requests. The parsed body
// goes into root beside the raw text, so tests can look at either.
CPosted PostRequest(int nPort, const std::string& strName, const std::string& strBody) {
  httplib::Client client("127.0.0.1", nPort);
  client.set_read_timeout(60, 0);
  CPosted posted;
  const auto result = client.Post(("/" + strName).c_str(), strBody, "application/json");
  // No answer came at all: the caller gets a CPosted with nothing filled in.
  if (!result) return posted;
  posted.nHttpStatus = result->status;
  posted.strBody = result->body;
  Json::CharReaderBuilder builder;
  std::string strErrors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // A body that is not JSON is no failure here. The root is set to null because the parser may
  // have filled part of it; status and text stay for the test to judge.
  if (!reader->parse(posted.strBody.data(), posted.strBody.data() + posted.strBody.size(), &posted.root, &strErrors)) {
    posted.root = Json::Value();
  }
  return posted;
}

CRunningServer::CRunningServer(const std::filesystem::path& dataDir, const CServerSettings& settings) {
  CServerOptions options;
  options.m_strDataDir = dataDir.string();
  // Port 0 lets the system choose a free one, so servers running at the same time do not collide.
  // The number is known only after Bind.
  options.m_nPort = 0;
  options.m_settings = settings;
  m_server = std::make_unique<CFrServer>(options);
  std::string strError;
  // EXPECT, because gtest's ASSERT macros return and cannot be used in a constructor.
  EXPECT_TRUE(m_server->Bind(strError)) << strError;
  m_nPort = m_server->Port();
  // Clients may connect at once: the socket listens from Bind on, and requests queue until Run.
  m_thread = std::thread([this] { m_server->Run(); });
}

// Stop makes Run return, and the join waits for that. Destroying a std::thread that was not joined
// would end the program, and the thread uses m_server until Run is over.
CRunningServer::~CRunningServer() {
  m_server->Stop();
  m_thread.join();
}

CTempFolder* SampleServerTest::s_pFolder = nullptr;
CRunningServer* SampleServerTest::s_pServer = nullptr;

// Runs once for each suite that uses this fixture, so its tests share one folder and one server.
void SampleServerTest::SetUpTestSuite() {
  s_pFolder = new CTempFolder();
  std::vector<std::string> written;
  std::string strError;
  ASSERT_TRUE(WriteSampleSet(s_pFolder->Path(), s_pFolder->Path() / "KXMODEL.db", written, strError)) << strError;
  s_pServer = new CRunningServer(s_pFolder->Path());
}

// The reverse of the set-up: the server is stopped before the folder it serves is deleted.
void SampleServerTest::TearDownTestSuite() {
  delete s_pServer;
  delete s_pFolder;
  s_pServer = nullptr;
  s_pFolder = nullptr;
}

std::string FileListRequest(const std::string& strGroup) {
  Json::Value request;
  request["groupName"] = strGroup;
  request["type"] = "ALL";
  return CompactJson(request);
}

std::string ChannelInfoRequest(const std::string& strGroup, const std::string& strFile) {
  Json::Value request;
  request["fileName"] = strFile;
  request["groupName"] = strGroup;
  request["type"] = "ALL";
  return CompactJson(request);
}

// The first append turns the absent member into an array, so an empty list of channels sends no
// "channelList" at all.
std::string FileInfoRequest(const std::string& strGroup, const std::string& strFile,
                            const std::vector<std::string>& channels, int nChannelType) {
  Json::Value request;
  for (const std::string& strChannel : channels) request["channelList"].append(strChannel);
  request["channeltype"] = nChannelType;
  request["fileName"] = strFile;
  request["groupName"] = strGroup;
  request["type"] = "ALL";
  return CompactJson(request);
}

// A failed read is reported without ending the test, and the caller still gets the recording in
// whatever state the reader left it.
CComtradeRecording ReadRecording(const std::filesystem::path& path, const std::string& strEncoding) {
  CComtradeRecording recording;
  std::string strError;
  EXPECT_TRUE(LoadComtradeFile(path, strEncoding, recording, strError)) << path << ": " << strError;
  return recording;
}
