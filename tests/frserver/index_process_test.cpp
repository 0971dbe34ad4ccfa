// frserver's index as a program: reused on the next start; rebuilt, with one line, when damaged
// or of another version; a database that stops leaves the lists as the folder gives them;
// several servers on one PostgreSQL index, one writing, another taking over.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>

#include "support/child_process.h"
#include "support/postgres_cluster.h"
#include "standins/samplegen/tiny_recordings.h"
#include "tests/frserver/index_fixture.h"

namespace fs = std::filesystem;

namespace {

// frserver with an index; its port from its standard output, the rest of its output read on demand.
class CIndexProcess {
 public:
  CIndexProcess(const fs::path& dataDir, const std::vector<std::string>& indexArgs) {
    std::vector<std::string> argv;
    for (const char* szArg : {FR_FRSERVER_PATH, "--data", dataDir.c_str(), "--port", "0", "--index-settle", "0"}) {
      argv.push_back(szArg);
    }
    argv.insert(argv.end(), indexArgs.begin(), indexArgs.end());
    if (!m_child.Start(argv, {})) return;
    // The port is the one line of standard output; the log's first lines may come before it.
    for (std::string strLine; m_nPort == 0 && m_child.ReadLine(strLine);) {
      if (!strLine.empty() && strLine.find_first_not_of("0123456789") == std::string::npos) {
        m_nPort = std::atoi(strLine.c_str());
      } else {
        m_lines.push_back(strLine);
      }
    }
  }
  int Port() const { return m_nPort; }
  // Looks at the lines not yet looked at, then reads lines, until one holds strWanted; false when
  // the output ends first. Every line read is kept.
  bool AwaitLine(const std::string& strWanted) {
    while (m_nLooked < m_lines.size()) {
      if (m_lines[m_nLooked++].find(strWanted) != std::string::npos) return true;
    }
    for (std::string strLine; m_child.ReadLine(strLine);) {
      m_lines.push_back(strLine);
      m_nLooked = m_lines.size();
      if (strLine.find(strWanted) != std::string::npos) return true;
    }
    return false;
  }
  size_t LinesWith(const std::string& strText) const {
    return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& strLine) {
      return strLine.find(strText) != std::string::npos;
    }));
  }
  std::string Lines() const {
    std::string strAll;
    for (const std::string& strLine : m_lines) strAll += strLine + "\n";
    return strAll;
  }
  CPosted Post(const std::string& strName, const std::string& strBody) const {
    return PostRequest(m_nPort, strName, strBody);
  }
  void Kill() { m_child.Signal(SIGKILL), m_child.Wait(); }
  int Stop() { return m_child.Stop(); }

 private:
  CChildProcess m_child;
  int m_nPort = 0;
  std::vector<std::string> m_lines;
  size_t m_nLooked = 0;  // m_lines before this one were looked at by AwaitLine
};

const char kBuilt[] = "complete: ", kReused[] = "reused and checked: ";
void WriteBytes(const fs::path& path, const std::string& strBytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << strBytes;
}

// The file's bytes from nFrom on (its pages after the first) turned to garbage.
void Overwrite(const fs::path& path, size_t nFrom) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(nFrom));
  const std::string strGarbage(fs::file_size(path) - nFrom, 'x');
  file.write(strGarbage.data(), static_cast<std::streamsize>(strGarbage.size()));
}

// An SQLite file with the index's table of settings, of another version.
void WriteOtherVersion(const fs::path& path) {
  sqlite3* pDb = nullptr;
  sqlite3_open(path.c_str(), &pDb);
  sqlite3_exec(pDb,
               "CREATE TABLE fr_index_meta (k TEXT PRIMARY KEY, v TEXT); INSERT INTO fr_index_meta VALUES "
               "('version', '0')",
               nullptr, nullptr, nullptr);
  sqlite3_close(pDb);
}

// The recordings in an index file, by a connection of the test's own; -1 when they cannot be read.
int CountRecordings(sqlite3* pDb) {
  sqlite3_stmt* pStmt = nullptr;
  int nCount = -1;
  if (sqlite3_prepare_v2(pDb, "SELECT count(*) FROM fr_recordings", -1, &pStmt, nullptr) == SQLITE_OK &&
      sqlite3_step(pStmt) == SQLITE_ROW) {
    nCount = sqlite3_column_int(pStmt, 0);
  }
  sqlite3_finalize(pStmt);
  return nCount;
}

class IndexProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string strError;
    ASSERT_TRUE(WriteTinyRecordings(m_data.Path() / "G", "G", 0, 300, strError)) << strError;
    ASSERT_TRUE(WriteTinyRecordings(m_data.Path() / "K", "K", 1000, 20, strError)) << strError;
  }
  void ExpectFolderLists(const CIndexProcess& server) const {
    for (const char* szGroup : {"G", "K"}) {
      EXPECT_EQ(server.Post("getFileName_list", FileListRequest(szGroup)).strBody,
                FolderListAnswer(m_data.Path(), szGroup))
          << szGroup;
    }
  }
  CTempFolder m_data, m_state;
};

}  // namespace

TEST_F(IndexProcessTest, ReusedOnTheNextStartAndRebuiltWithOneLineWhenDamagedOrOfAnotherVersion) {
  const fs::path indexFile = m_state.Path() / "index.sqlite";
  {
    CIndexProcess first(m_data.Path(), {"--index", indexFile.string()});
    ASSERT_TRUE(first.AwaitLine(kBuilt)) << first.Lines();
    EXPECT_EQ(first.Stop(), 0);
  }
  {
    CIndexProcess second(m_data.Path(), {"--index", indexFile.string()});
    ASSERT_TRUE(second.AwaitLine(kReused)) << second.Lines();
    EXPECT_EQ(second.LinesWith("building"), 0u) << second.Lines();
    EXPECT_NE(second.Lines().find("320 recordings in 2 groups"), std::string::npos) << second.Lines();
    ExpectFolderLists(second);
    EXPECT_EQ(second.Stop(), 0);
  }
  const struct {
    const char* szCase;
    std::function<void()> spoil;
    const char* szLine;
  } kSpoilt[] = {
      {"garbage", [&] { WriteBytes(indexFile, std::string(8192, 'x')); }, "is damaged ("},
      {"pages overwritten", [&] { Overwrite(indexFile, 4096); }, "is damaged ("},
      {"other version", [&] { fs::remove(indexFile), WriteOtherVersion(indexFile); }, "is of version 0, not 1"},
  };
  for (const auto& spoilt : kSpoilt) {
    // A clean stop leaves no log beside the file: all of it is in the file spoilt here.
    for (const char* szSuffix : {"-wal", "-shm"}) fs::remove(indexFile.string() + szSuffix);
    spoilt.spoil();
    CIndexProcess server(m_data.Path(), {"--index", indexFile.string()});
    ASSERT_TRUE(server.AwaitLine(kBuilt)) << spoilt.szCase << "\n" << server.Lines();
    EXPECT_EQ(server.LinesWith("rebuilt"), 1u) << spoilt.szCase << "\n" << server.Lines();
    EXPECT_EQ(server.LinesWith(spoilt.szLine), 1u) << spoilt.szCase << "\n" << server.Lines();
    ExpectFolderLists(server);
    EXPECT_EQ(server.Post("findRecordings", "{\"limit\":1000}").root["recordings"].size(), 320u) << spoilt.szCase;
    EXPECT_EQ(server.Stop(), 0);
  }
}

// Another connection on the file (another server's reader, an administrator's shell) keeps SQLite
// from folding its log in as the writer closes: the stop folds it in all the same.
TEST_F(IndexProcessTest, AStopLeavesTheWholeIndexInItsFileWhileAnotherConnectionHoldsIt) {
  const fs::path indexFile = m_state.Path() / "index.sqlite";
  CIndexProcess server(m_data.Path(), {"--index", indexFile.string()});
  ASSERT_TRUE(server.AwaitLine(kBuilt)) << server.Lines();
  sqlite3* pOther = nullptr;
  ASSERT_EQ(sqlite3_open_v2(indexFile.c_str(), &pOther, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(CountRecordings(pOther), 320);  // read through the log, which it now holds open
  EXPECT_EQ(server.Stop(), 0);
  const fs::path copy = m_state.Path() / "copy.sqlite";
  fs::copy_file(indexFile, copy);  // the file alone, without the log beside it
  sqlite3_close(pOther);
  sqlite3* pCopy = nullptr;
  ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &pCopy, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(CountRecordings(pCopy), 320);
  sqlite3_close(pCopy);
}

TEST_F(IndexProcessTest, ServersShareAPostgreSqlIndexAndListFromTheFolderWhileItIsDown) {
  CPostgresCluster cluster;
  ASSERT_EQ(cluster.Error(), "");
  const std::string strConnection = cluster.AdminConnection("kxmodel");
  CIndexProcess writer(m_data.Path(), {"--index-postgresql", strConnection});
  ASSERT_TRUE(writer.AwaitLine(kBuilt)) << writer.Lines();
  CIndexProcess reader(m_data.Path(), {"--index-postgresql", strConnection});
  ASSERT_GT(reader.Port(), 0);
  const std::string strFind = "{\"text\":\"station 4\",\"limit\":50}";
  const CPosted fromWriter = writer.Post("findRecordings", strFind);
  ASSERT_EQ(fromWriter.Result(), 200u) << fromWriter.strBody;
  EXPECT_EQ(fromWriter.root["recordings"].size(), 32u);
  EXPECT_EQ(reader.Post("findRecordings", strFind).strBody, fromWriter.strBody);
  ExpectFolderLists(reader);

  // The writer gone, the other server takes its place and sees what arrives.
  writer.Kill();
  ASSERT_TRUE(reader.AwaitLine(kReused)) << reader.Lines();
  const CPosted head = reader.Post("waitRecordings", "{\"groupName\":\"K\"}");
  int64_t nSince = head.root["since"].asInt64();
  std::string strError;
  ASSERT_TRUE(WriteTinyRecordings(m_data.Path() / "K", "K", 2000, 3, strError)) << strError;
  for (int nRound = 0; nRound < 10 && nSince == head.root["since"].asInt64(); ++nRound) {
    const CPosted changed = reader.Post("waitRecordings", "{\"groupName\":\"K\",\"since\":" + std::to_string(nSince) +
                                                              ",\"timeout\":10}");
    nSince = changed.root["since"].asInt64();
  }
  EXPECT_NE(nSince, head.root["since"].asInt64());
  ExpectFolderLists(reader);

  // The database stopped: lists as the folder gives them, the log says why; back once it is.
  ASSERT_TRUE(cluster.Stop());
  ExpectFolderLists(reader);
  EXPECT_EQ(reader.Post("findRecordings", "{}").Result(), 503u);
  ASSERT_TRUE(reader.AwaitLine("lists come from the folder")) << reader.Lines();
  ASSERT_TRUE(cluster.Start());
  ASSERT_TRUE(reader.AwaitLine("index available again")) << reader.Lines();
  EXPECT_EQ(reader.Post("findRecordings", strFind).root["recordings"].size(), 32u);
  ExpectFolderLists(reader);
  EXPECT_EQ(reader.Stop(), 0);
}

// The page's way: the since first, then a wait with it; a recording moved in (cfg, then dat, by
// rename) is in that wait's answer, with the default settling time as with none.
TEST_F(IndexProcessTest, AWaitWithTheFirstSinceGivesARecordingMovedIntoTheGroup) {
  for (const char* szSettle : {"0", "2"}) {
    const fs::path indexFile = m_state.Path() / (std::string("moved") + szSettle + ".sqlite");
    CIndexProcess server(m_data.Path(), {"--index", indexFile.string(), "--index-settle", szSettle});
    ASSERT_TRUE(server.AwaitLine(kBuilt)) << server.Lines();
    const CPosted first = server.Post("waitRecordings", "{\"groupName\":\"G\"}");
    ASSERT_TRUE(first.root["since"].isInt64()) << first.strBody;
    const fs::path staging = m_state.Path() / (std::string("staging") + szSettle);
    std::string strError;
    ASSERT_TRUE(WriteTinyRecordings(staging, "M", 5000, 1, strError)) << strError;
    const std::string strName = TinyRecordingName("M", 5000);
    for (const char* szExt : {".cfg", ".dat"}) {
      const std::string strFile = fs::path(strName).replace_extension(szExt).string();
      fs::rename(staging / strFile, m_data.Path() / "G" / strFile);
    }
    const CPosted waited = server.Post("waitRecordings", "{\"groupName\":\"G\",\"since\":" +
                                                             first.root["since"].asString() + ",\"timeout\":25}");
    ASSERT_EQ(waited.root["recordings"].size(), 1u) << szSettle << "\n" << waited.strBody << server.Lines();
    EXPECT_EQ(waited.root["recordings"][0]["fileName"].asString(), strName) << waited.strBody;
    EXPECT_GT(waited.root["since"].asInt64(), first.root["since"].asInt64()) << waited.strBody;
    EXPECT_EQ(server.Stop(), 0);
  }
}
