// Test helpers of the launch tests: a temporary KXROOT, small files, the environment, model databases.
#pragma once
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace frtest {

// A fresh folder, removed with everything in it when the object goes.
class CTempDir {
 public:
  CTempDir() {
    std::string strTemplate = (std::filesystem::temp_directory_path() / "frlaunch.XXXXXX").string();
    m_path = mkdtemp(strTemplate.data()) ? strTemplate : std::string();
  }
  ~CTempDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Writes strText to the file, creating its folders.
inline void WriteFile(const std::filesystem::path& path, const std::string& strText) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << strText;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Sets (or, with no value, removes) an environment variable and restores it when it goes.
class CScopedEnv {
 public:
  CScopedEnv(const char* pszName, std::optional<std::string> value) : m_strName(pszName) {
    if (const char* pszOld = getenv(pszName)) m_old = pszOld;
    Apply(value);
  }
  ~CScopedEnv() { Apply(m_old); }
  CScopedEnv(const CScopedEnv&) = delete;
  CScopedEnv& operator=(const CScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(m_strName.c_str(), value->c_str(), 1);
    } else {
      unsetenv(m_strName.c_str());
    }
  }
  std::string m_strName;
  std::optional<std::string> m_old;
};

// One row of TB1001_GROUP; a missing code or description is stored as NULL.
struct GroupRow {
  long long nGroupNo;
  std::optional<std::string> code;
  std::optional<std::string> desc;
  int nDevTypeId;
};

// Creates the model database file from the project's schema and fills the group table.
// Answers the SQLite error text, empty on success.
inline std::string MakeModelDatabase(const std::filesystem::path& path, const std::vector<GroupRow>& rows) {
  std::filesystem::create_directories(path.parent_path());
  sqlite3* pDb = nullptr;
  std::string strError;
  if (sqlite3_open(path.c_str(), &pDb) != SQLITE_OK) strError = sqlite3_errmsg(pDb);
  std::string strSchema = ReadFile(FR_SCHEMA_FILE);
  char* pszError = nullptr;
  if (strError.empty() && sqlite3_exec(pDb, strSchema.c_str(), nullptr, nullptr, &pszError) != SQLITE_OK) {
    strError = pszError ? pszError : "schema failed";
  }
  sqlite3_free(pszError);
  sqlite3_stmt* pInsert = nullptr;
  const char* pszInsert =
      "insert into TB1001_GROUP (F1001_GROUPNO, F1001_GROUPCODE, F1001_GROUPDESC, F1005_DEVTYPEID) values (?,?,?,?)";
  if (strError.empty() && sqlite3_prepare_v2(pDb, pszInsert, -1, &pInsert, nullptr) != SQLITE_OK) {
    strError = sqlite3_errmsg(pDb);
  }
  sqlite3_exec(pDb, "begin", nullptr, nullptr, nullptr);
  for (const GroupRow& row : rows) {
    if (!strError.empty()) break;
    sqlite3_bind_int64(pInsert, 1, row.nGroupNo);
    if (row.code) sqlite3_bind_text(pInsert, 2, row.code->data(), row.code->size(), SQLITE_TRANSIENT);
    else sqlite3_bind_null(pInsert, 2);
    if (row.desc) sqlite3_bind_text(pInsert, 3, row.desc->data(), row.desc->size(), SQLITE_TRANSIENT);
    else sqlite3_bind_null(pInsert, 3);
    sqlite3_bind_int(pInsert, 4, row.nDevTypeId);
    if (sqlite3_step(pInsert) != SQLITE_DONE) strError = sqlite3_errmsg(pDb);
    sqlite3_reset(pInsert);
  }
  sqlite3_exec(pDb, "commit", nullptr, nullptr, nullptr);
  sqlite3_finalize(pInsert);
  sqlite3_close(pDb);
  return strError;
}

}  // namespace frtest
