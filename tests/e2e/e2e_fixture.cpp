// Builds the temporary platform root, runs the server and the host, and reads what they leave.
#include "e2e_fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Gives each test a temporary root with settings, log folder and generated recordings, then runs
// the real server and host on it and gathers the results. SetUp must come first, since the other
// methods build their paths from m_strRoot. StartServer then fills m_nPort, which a test passes to
// WriteSettings before it calls RunHost. ExpectedGroups and RecordingsOf read the database and the
// folders directly, so tests can compare the programs' answers with the data itself.
std::vector<std::string> Texts(const Json::Value& array) {
  std::vector<std::string> texts;
  if (!array.isArray()) return texts;
  for (const Json::Value& value : array) texts.push_back(value.asString());
  return texts;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

void CEndToEnd::SetUp() {
  // With an empty path the folders below would be created at the top of the file system. A fatal
  // failure in SetUp also keeps the test body from running.
  ASSERT_FALSE(m_folder.Path().empty());
  m_strRoot = m_folder.Path().string();
  fs::create_directories(m_strRoot + "/cfg");
  fs::create_directories(m_strRoot + "/log");
  std::string strOutput;
  ASSERT_EQ(RunToEnd({FR_E2E_SAMPLEGEN, "--data", m_strRoot + "/data"}, {}, strOutput), 0) << strOutput;
  // The unnamed stream is closed at the end of the statement, so the file is complete before any
  // program reads it.
  std::ofstream(m_strRoot + "/cfg/debug.ini") << "[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\n";
}

void CEndToEnd::TearDown() {
  // The pointer is null in tests that never start a server.
  if (m_pServer) {
    EXPECT_EQ(m_pServer->Stop(), 0) << "frserver should stop cleanly on SIGTERM";
  }
}

bool CEndToEnd::StartServer(const std::vector<std::string>& extraArgs) {
  // Port 0 lets the system choose a free port, so parallel runs do not collide; the server prints
  // its choice as its first line.
  std::vector<std::string> argv = {FR_E2E_FRSERVER, "--data", m_strRoot + "/data", "--listen", "127.0.0.1",
                                   "--port",        "0"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  m_pServer = std::make_unique<CChildProcess>();
  std::string strLine;
  // ReadLine waits for that first line, so the settings can be written with a known port once this
  // returns true.
  if (!m_pServer->Start(argv, {}) || !m_pServer->ReadLine(strLine)) return false;
  // A line "40123" gives 40123; one that does not begin with a number gives 0, which is reported
  // as a failed start.
  m_nPort = std::atoi(strLine.c_str());
  return m_nPort > 0;
}

void CEndToEnd::WriteSettings(int nPort, const std::string& strExtraGeneral) {
  // The whole file is rewritten on each call. The extra text stands before the next section
  // header, and the line break after it keeps the two apart even if the text has none at its end.
  std::ofstream(m_strRoot + "/cfg/FaultRecordSet.ini")
      << "[General]\nIP=127.0.0.1\nPort=" << nPort << "\nTimeout=10\n"
      << strExtraGeneral << "\n[ChartColor]\nChartNum=2\nChart1=255,0,0\nChart2=0,0,255\n";
}

HostRun CEndToEnd::RunHost(const std::map<std::string, std::string>& env, const std::vector<std::string>& args,
                           const std::string& strInput) {
  std::map<std::string, std::string> fullEnv = {{"KXROOT", m_strRoot},
                                                {"FR_ANSI_CODEPAGE", "UTF-8"},
                                                {"FRUI_OUT", m_strRoot + "/charts"},
                                                {"FRUI_RECORD", m_strRoot + "/record.json"},
                                                {"FRUI_GROUP", ""},
                                                {"FRUI_FILE", ""},
                                                {"FRUI_CHANNELS", ""},
                                                {"FRUI_ANALOGUE_COUNT", ""},
                                                {"FRUI_DIGITAL_COUNT", ""},
                                                {"FRUI_INTERACTIVE", ""},
                                                {"FRUI_INTERVAL_UNIT", ""},
                                                {"FRUI_UNITS", ""}};
  // Assignment by key lets the caller's value replace a default; an insert would keep the default.
  for (const auto& kv : env) fullEnv[kv.first] = kv.second;
  std::vector<std::string> argv = {FR_E2E_FRHOST, "--library", FR_E2E_PLUGIN};
  argv.insert(argv.end(), args.begin(), args.end());

  std::error_code ec;
  // A test may run the host several times in one root. Without this, a run that writes no record
  // would show the one before. The error code keeps a failed removal from throwing.
  fs::remove(m_strRoot + "/record.json", ec);
  HostRun run;
  run.nExitCode = RunToEnd(argv, fullEnv, run.strOutput, strInput);
  std::string strRecord = ReadFileText(m_strRoot + "/record.json");
  Json::CharReaderBuilder builder;
  std::istringstream in(strRecord);
  std::string strErrors;
  // With no record the value stays null, and jsoncpp reads members of a null value as null, with
  // size 0.
  if (!strRecord.empty()) Json::parseFromStream(builder, in, &run.record, &strErrors);
  run.strLog = ReadFileText(m_strRoot + "/log/FAULTRECORD/plugin_FR.log");
  return run;
}

std::vector<ModelGroup> CEndToEnd::ExpectedGroups() const {
  std::vector<ModelGroup> groups;
  sqlite3* pDb = nullptr;
  std::string strPath = m_strRoot + "/data/KXMODEL.db";
  // If the database cannot be opened or queried the result is empty, so callers check for that
  // before they use the first group.
  if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* pStmt = nullptr;
    const char* pszSql =
        "select F1001_GROUPCODE, F1001_GROUPDESC, F1001_GROUPNO from TB1001_GROUP "
        "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO";
    if (sqlite3_prepare_v2(pDb, pszSql, -1, &pStmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(pStmt) == SQLITE_ROW) {
        auto text = [pStmt](int nCol) {
          // SQLite gives a null pointer for an SQL NULL, which std::string must not be built from.
          // The text is copied because the pointer is good only until the next step.
          const unsigned char* psz = sqlite3_column_text(pStmt, nCol);
          return std::string(psz ? reinterpret_cast<const char*>(psz) : "");
        };
        groups.push_back({text(0), text(1), sqlite3_column_int(pStmt, 2)});
      }
    }
    // Finalizing a null statement does nothing, so this also suits a failed prepare.
    sqlite3_finalize(pStmt);
  }
  // SQLite normally hands out a handle even when opening fails, so the close stands outside the
  // success branch.
  sqlite3_close(pDb);
  return groups;
}

std::vector<std::string> CEndToEnd::RecordingsOf(const std::string& strGroup) const {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code a folder that does not exist gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(m_strRoot + "/data/" + strGroup, ec)) {
    std::string strExt = entry.path().extension().string();
    // Just the copy of the extension is lowered: "A.CFG" is accepted and listed under that same
    // name.
    std::transform(strExt.begin(), strExt.end(), strExt.begin(), ::tolower);
    if (strExt == ".cfg" || strExt == ".cff") names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted to make comparisons repeatable.
  return Sorted(names);
}
