// The model database's settings file: the backend of each database name and how to reach it.
#include "platform/posix/model_db_settings.h"

#include <strings.h>

#include <cstdlib>

#include "platform/posix/profile_value.h"

namespace {

const char kSettingsFile[] = "/cfg/ModelDatabase.ini";

// Whole seconds as milliseconds; a missing, non-numeric or out-of-range value gives the default.
int TimeoutMs(const std::string& strFile, const std::string& strSection, const char* pszKey) {
  std::string strValue;
  long nSeconds = kDefaultTimeoutSeconds;
  if (FindProfileValue(strFile.c_str(), strSection.c_str(), pszKey, &strValue)) {
    char* pszEnd = nullptr;
    long nRead = std::strtol(strValue.c_str(), &pszEnd, 10);
    if (pszEnd != strValue.c_str() && *pszEnd == '\0' && nRead >= 1 && nRead <= kMaxTimeoutSeconds) nSeconds = nRead;
  }
  return static_cast<int>(nSeconds * 1000);
}

}  // namespace

bool ReadModelDbSettings(const std::string& strDatabase, CModelDbSettings& settings, std::string& strError) {
  settings = CModelDbSettings();
  const char* pszRoot = std::getenv("KXROOT");
  if (pszRoot == nullptr || pszRoot[0] == '\0') {
    // An empty root would name folders of the file system's root.
    strError = "KXROOT is not set";
    return false;
  }
  const std::string strRoot = pszRoot;
  const std::string strFile = strRoot + kSettingsFile;
  std::string strBackend;
  FindProfileValue(strFile.c_str(), strDatabase.c_str(), "Backend", &strBackend);
  if (strBackend.empty() || strcasecmp(strBackend.c_str(), "sqlite") == 0) {
    settings.strSqliteFile = strRoot + "/data/" + strDatabase + ".db";
    return true;
  }
  if (strcasecmp(strBackend.c_str(), "postgresql") != 0) {
    // Never another database than the one configured: a misspelt backend reads nothing.
    strError = "unknown Backend \"" + strBackend + "\" in " + strFile + " [" + strDatabase + "]";
    return false;
  }
  settings.backend = EModelBackend::kPostgres;
  FindProfileValue(strFile.c_str(), strDatabase.c_str(), "Connection", &settings.strConnection);
  settings.nConnectTimeoutMs = TimeoutMs(strFile, strDatabase, "ConnectTimeout");
  settings.nStatementTimeoutMs = TimeoutMs(strFile, strDatabase, "StatementTimeout");
  return true;
}
