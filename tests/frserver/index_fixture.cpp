// An frserver with an index, in this process.
#include "tests/frserver/index_fixture.h"

#include "support/compact_json.h"

// Runs a CFrServer on a thread of its own and questions it through its port, while
// FolderListAnswer asks the request handlers directly. The constructor binds before it starts the
// thread, so the port is known before a request needs it. A failed bind leaves the port 0 and no
// thread started.
CIndexedServer::CIndexedServer(const std::filesystem::path& dataDir, const std::filesystem::path& indexFile,
                               double dSettle, int nMaxWaits, bool bAwaitUsable) {
  CServerOptions options;
  options.m_strDataDir = dataDir.string();
  options.m_nPort = 0;
  options.m_bIndex = true;
  options.m_index.strSqliteFile = indexFile.string();
  options.m_index.dSettleSeconds = dSettle;
  options.m_index.nMaxWaits = nMaxWaits;
  m_server = std::make_unique<CFrServer>(options);
  std::string strError;
  if (!m_server->Bind(strError)) return;
  m_nPort = m_server->Port();
  m_thread = std::thread([this] { m_server->Run(); });
  if (bAwaitUsable) m_bUsable = m_server->Index()->WaitUntilUsable(std::chrono::seconds(60));
}

CIndexedServer::~CIndexedServer() {
  // Stop comes first, since the join waits for Run to return; after a failed bind there is no
  // thread to join.
  m_server->Stop();
  if (m_thread.joinable()) m_thread.join();
}

int64_t CIndexedServer::Since(const std::string& strGroup) const {
  Json::Value request;
  request["groupName"] = strGroup;
  return Post("waitRecordings", CompactJson(request)).root["since"].asInt64();
}

std::set<std::string> CIndexedServer::AwaitChanges(const std::string& strGroup, int64_t& nSince,
                                                   const std::set<std::string>& wanted, bool bRemoved,
                                                   int nRounds) const {
  std::set<std::string> seen;
  for (int nRound = 0; nRound < nRounds; ++nRound) {
    Json::Value request;
    request["groupName"] = strGroup;
    request["since"] = Json::Int64(nSince);
    request["timeout"] = 10;
    const CPosted posted = Post("waitRecordings", CompactJson(request));
    if (posted.Result() != 200) break;
    // The next round asks from this answer on, so names from earlier rounds are kept only in seen.
    nSince = posted.root["since"].asInt64();
    if (bRemoved) {
      for (const Json::Value& name : posted.root["removed"]) seen.insert(name.asString());
    } else {
      for (const Json::Value& record : posted.root["recordings"]) seen.insert(record["fileName"].asString());
    }
    // Names add up over rounds: with a and b wanted, a in the first answer and b in the second end
    // the loop after two. A failed request or the last round returns a partial set.
    if (std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end())) break;
  }
  return seen;
}

std::string FolderListAnswer(const std::filesystem::path& dataDir, const std::string& strGroup) {
  CRequestHandlers handlers(dataDir, CServerSettings());
  return handlers.Answer("getFileName_list", FileListRequest(strGroup)).m_strBody;
}
