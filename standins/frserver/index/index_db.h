// One connection to the database that holds the index: SQLite or PostgreSQL behind one small call.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/model_db_settings.h"

// Parameters and cells as texts; nullopt is SQL NULL. Statements cast their parameters, so both
// databases read the texts alike.
using CDbValues = std::vector<std::optional<std::string>>;
using CDbRows = std::vector<CDbValues>;

enum class EDbFault {
  kNone,
  kUnavailable,  // no connection, or it was lost: try again later
  kCorrupt,      // the file is not a database or is damaged
  kFull,         // no room to write (a full disk, a file-size limit)
  kOther,
};

class CIndexDb {
 public:
  virtual ~CIndexDb() = default;
  // Runs one statement with parameters $1, $2, ... (in any order, each as often as needed); its rows go
  // to pRows when given. False with the reason and kind of the failure.
  virtual bool Exec(const std::string& strSql, const CDbValues& params, CDbRows* pRows, std::string& strError) = 0;
  virtual EDbFault LastFault() const = 0;
  // Ends the open transaction, undoing it; LastFault stays that of the failure that led here.
  void Rollback() {
    const EDbFault fault = LastFault();
    std::string strIgnored;
    Exec("ROLLBACK", {}, nullptr, strIgnored);
    KeepFault(fault);
  }
  virtual bool IsPostgres() const = 0;

 protected:
  virtual void KeepFault(EDbFault fault) = 0;
};

// Opens (creating it when missing) the SQLite file for writing, or only for reading.
std::unique_ptr<CIndexDb> OpenSqliteIndex(const std::string& strPath, bool bWrite, std::string& strError,
                                          EDbFault& fault);
// Connects with the model database's rules (postgres_connect.h), read-only unless bWrite.
std::unique_ptr<CIndexDb> OpenPostgresIndex(const CModelDbSettings& settings, bool bWrite, std::string& strError);
