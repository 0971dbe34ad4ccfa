// The index's tables and every statement on them, the same for SQLite and PostgreSQL.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "standins/frserver/index/index_db.h"
#include "standins/frserver/index/index_record.h"

// The layout's version: an index of another version is made anew.
inline constexpr int kIndexVersion = 1;

// What the writer knows of a listed recording: enough to see that it changed.
struct CFileState {
  int64_t nSize = 0, nMtimeNs = 0;
  bool operator==(const CFileState& other) const { return nSize == other.nSize && nMtimeNs == other.nMtimeNs; }
};
using CGroupStates = std::map<std::string, CFileState>;  // by shown name

struct CFindQuery {
  std::optional<int64_t> from, to;  // start-time keys, inclusive
  std::string strText;              // lower case; empty: any
  std::vector<std::string> groups;  // empty: all
  int nLimit = 100;
  // The keyset of the last row of the previous page, when continuing.
  std::optional<int64_t> afterKey;
  std::string strAfterGroup, strAfterName;
};

struct CChanges {
  int64_t nSeq = 0;  // the index's sequence now
  std::vector<CIndexRecord> records;
  std::vector<std::string> removed;  // no name is in both lists
  bool bMore = false;
  bool bReset = false;  // the asked-for sequence is not one this index can continue from
};

// A change applied in one transaction: records to add or replace, names to remove.
struct CGroupBatch {
  std::string strGroup;
  std::vector<CIndexRecord> upserts;
  std::vector<std::string> removals;
  bool bRemoveGroup = false;  // the group's folder is gone: all of it goes
};

class CIndexStore {
 public:
  explicit CIndexStore(CIndexDb& db) : m_db(db) {}

  // Writer: makes the tables when missing, or anew when they are of another version (strNote then
  // says so). Reader: checks that they are there and of this version.
  bool Prepare(bool bWrite, std::string& strNote, std::string& strError);
  bool IsComplete(std::string& strError);
  bool MarkComplete(std::string& strError);

  bool LoadStates(std::map<std::string, CGroupStates>& groups, std::string& strError);
  bool Apply(const std::vector<CGroupBatch>& batches, std::string& strError);

  // False with strError empty when the index does not cover the group (yet).
  bool ListNames(const std::string& strGroup, std::vector<std::string>& names, std::vector<std::string>* pStarts,
                 std::string& strError);
  bool Find(const CFindQuery& query, std::vector<CIndexRecord>& records, bool& bMore, std::string& strError);
  bool Changes(const std::string& strGroup, std::optional<int64_t> since, int nLimit, CChanges& changes,
               std::string& strError);
  bool Sequence(int64_t& nSeq, std::string& strError);

 private:
  bool Exec(const std::string& strSql, const CDbValues& params, CDbRows* pRows, std::string& strError) {
    return m_db.Exec(strSql, params, pRows, strError);
  }
  bool MakeTables(std::string& strError);
  bool ApplyBatch(const CGroupBatch& batch, int64_t& nNext, std::string& strError);

  CIndexDb& m_db;
};
