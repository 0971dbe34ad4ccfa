// The index's statements. Parameters are texts cast in the statement, so that SQLite and
// PostgreSQL read them alike; names compare as bytes in both (PostgreSQL's "C" collation).
#include "standins/frserver/index/index_store.h"

#include <algorithm>
#include <chrono>

#include "standins/frserver/data_folder.h"

namespace {

// The order here is a contract: RecordOf reads cells by these positions, and AppendValues and the
// types in ValuesText follow the same order. Where seq is used as well, it comes after these, at
// position kColumnCount.
const char kColumns[] =
    "grp, name, start_time, start_key, trigger_time, station, device, revision, samples, span, analogs, digitals, "
    "size, mtime_ns";
constexpr int kColumnCount = 14;
// Databases limit the parameters of one statement; with 15 per row, 100 rows make 1500.
constexpr size_t kRowsPerInsert = 100;

std::string Num(int64_t nValue) { return std::to_string(nValue); }

// 17 significant digits are enough for a double to come back as the same value. A missing span
// stays missing and is stored as NULL, the one column that allows it.
std::optional<std::string> SpanText(const std::optional<double>& span) {
  if (!span) return std::nullopt;
  char szText[32];
  std::snprintf(szText, sizeof szText, "%.17g", *span);
  return std::string(szText);
}

// A NULL cell reads as 0, and so does a text that does not start with a number.
int64_t IntOf(const std::optional<std::string>& cell) { return cell ? std::strtoll(cell->c_str(), nullptr, 10) : 0; }

CIndexRecord RecordOf(const CDbValues& row) {
  CIndexRecord record;
  record.strGroup = row[0].value_or("");
  record.strName = row[1].value_or("");
  record.strStart = row[2].value_or("");
  record.nStartKey = IntOf(row[3]);
  record.strTrigger = row[4].value_or("");
  record.strStation = row[5].value_or("");
  record.strDevice = row[6].value_or("");
  record.nRevision = static_cast<int>(IntOf(row[7]));
  record.nSamples = IntOf(row[8]);
  // A NULL leaves span unset, which keeps "no span" apart from a span of 0 seconds.
  if (row[9]) record.span = std::strtod(row[9]->c_str(), nullptr);
  record.nAnalogs = static_cast<int>(IntOf(row[10]));
  record.nDigitals = static_cast<int>(IntOf(row[11]));
  record.nSize = IntOf(row[12]);
  record.nMtimeNs = IntOf(row[13]);
  return record;
}

// Adds 14 values; ApplyBatch must push the seq right after them, as ValuesText numbers 15
// parameters per row.
void AppendValues(const CIndexRecord& record, CDbValues& params) {
  params.insert(params.end(), {record.strGroup, record.strName, record.strStart, Num(record.nStartKey),
                               record.strTrigger, record.strStation, record.strDevice, Num(record.nRevision),
                               Num(record.nSamples), SpanText(record.span), Num(record.nAnalogs), Num(record.nDigitals),
                               Num(record.nSize), Num(record.nMtimeNs)});
}

// "(CAST($1 AS TEXT), ..., CAST($14 AS BIGINT), CAST($15 AS BIGINT))" for row nRow of an insert.
std::string ValuesText(size_t nRow) {
  static const char* const kTypes[kColumnCount] = {"TEXT",   "TEXT",   "TEXT",   "BIGINT", "TEXT",
                                                   "TEXT",   "TEXT",   "BIGINT", "BIGINT", "DOUBLE PRECISION",
                                                   "BIGINT", "BIGINT", "BIGINT", "BIGINT"};
  std::string strText = "(";
  for (int c = 0; c < kColumnCount; ++c) {
    // nRow counts from 0 within one statement: row 0 uses $1 to $15, row 1 uses $16 to $30.
    strText += "CAST($" + std::to_string(nRow * (kColumnCount + 1) + c + 1) + " AS " + kTypes[c] + "), ";
  }
  return strText + "CAST($" + std::to_string(nRow * (kColumnCount + 1) + kColumnCount + 1) + " AS BIGINT))";
}

// Makes a "contains" pattern in which the text's own wildcards count as plain characters: "50%_a"
// becomes "%50!%!_a%". It works only in a LIKE with ESCAPE '!', as Find writes it.
std::string LikePattern(const std::string& strText) {
  std::string strPattern = "%";
  for (char ch : strText) {
    if (ch == '%' || ch == '_' || ch == '!') strPattern += '!';
    strPattern += ch;
  }
  return strPattern + "%";
}

// Today's list is in byte order of the names on the disk; a shown "\xNN" sorts otherwise.
void SortAsOnDisk(std::vector<std::string>& names, std::vector<std::string>* pStarts) {
  // With no "\x" in the names, the order from the database is already the byte order. Otherwise it
  // can differ: a shown "\xE9" starts with a backslash (0x5C) and sorts before "a" (0x61), while
  // the byte 0xE9 itself sorts after it.
  if (std::none_of(names.begin(), names.end(), [](const std::string& s) { return s.find("\\x") != s.npos; })) return;
  std::vector<size_t> order(names.size());
  std::vector<std::string> raw(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    order[i] = i;
    raw[i] = NameFromReply(names[i]);
  }
  // Positions are sorted rather than names, so that the start times can be moved in the same order
  // and still match their names. pStarts must therefore be as long as names.
  std::sort(order.begin(), order.end(), [&raw](size_t a, size_t b) { return raw[a] < raw[b]; });
  std::vector<std::string> sortedNames, sortedStarts;
  for (size_t i : order) {
    sortedNames.push_back(std::move(names[i]));
    if (pStarts) sortedStarts.push_back(std::move((*pStarts)[i]));
  }
  names = std::move(sortedNames);
  if (pStarts) *pStarts = std::move(sortedStarts);
}

}  // namespace

// Drops and creates the tables in one transaction, so that a failed statement leaves the old index
// in place and a reader does not meet a half-made one. What the old tables held is lost, and
// 'complete' starts at 0 until MarkComplete.
bool CIndexStore::MakeTables(std::string& strError) {
  // PostgreSQL would otherwise compare texts by the database's own collation; SQLite's default
  // already compares bytes. Find's paging and the order of ListNames rest on this.
  const std::string strText = m_db.IsPostgres() ? "TEXT COLLATE \"C\"" : "TEXT";
  // A rebuilt index counts on from now, so a sequence a page kept from the old one is seen as stale.
  const int64_t nFirstSeq = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
  // fr_recordings_newest has the same columns and directions as the ORDER BY in Find, and the two
  // (grp, seq) indexes serve the range queries in Changes. The removal floor starts at the first
  // sequence, so a smaller one makes Changes answer with a reset.
  const std::string kStatements[] = {
      "DROP TABLE IF EXISTS fr_index_meta",
      "DROP TABLE IF EXISTS fr_groups",
      "DROP TABLE IF EXISTS fr_recordings",
      "DROP TABLE IF EXISTS fr_removed",
      "CREATE TABLE fr_index_meta (k " + strText + " PRIMARY KEY, v " + strText + " NOT NULL)",
      "CREATE TABLE fr_groups (grp " + strText + " PRIMARY KEY)",
      "CREATE TABLE fr_recordings (grp " + strText + " NOT NULL, name " + strText + " NOT NULL, start_time " + strText +
          " NOT NULL, start_key BIGINT NOT NULL, trigger_time " + strText + " NOT NULL, station " + strText +
          " NOT NULL, device " + strText +
          " NOT NULL, revision BIGINT NOT NULL, samples BIGINT NOT NULL, span DOUBLE PRECISION, analogs BIGINT NOT "
          "NULL, digitals BIGINT NOT NULL, size BIGINT NOT NULL, mtime_ns BIGINT NOT NULL, seq BIGINT NOT NULL, "
          "PRIMARY KEY (grp, name))",
      "CREATE INDEX fr_recordings_newest ON fr_recordings (start_key DESC, grp DESC, name DESC)",
      "CREATE INDEX fr_recordings_seq ON fr_recordings (grp, seq)",
      "CREATE TABLE fr_removed (seq BIGINT NOT NULL, grp " + strText + " NOT NULL, name " + strText + " NOT NULL)",
      "CREATE INDEX fr_removed_seq ON fr_removed (grp, seq)",
      "INSERT INTO fr_index_meta (k, v) VALUES ('version', '" + std::to_string(kIndexVersion) + "'), ('seq', '" +
          Num(nFirstSeq) + "'), ('removed_floor', '" + Num(nFirstSeq) + "'), ('complete', '0')",
  };
  if (!Exec("BEGIN", {}, nullptr, strError)) return false;
  for (const std::string& strSql : kStatements) {
    if (!Exec(strSql, {}, nullptr, strError)) {
      m_db.Rollback();
      return false;
    }
  }
  return Exec("COMMIT", {}, nullptr, strError);
}

// Checks the file first, then the version, and makes the tables anew only for a writer. strNote is
// set just when a version row was looked for and did not match, not when the tables were missing.
bool CIndexStore::Prepare(bool bWrite, std::string& strNote, std::string& strError) {
  if (bWrite && !m_db.IsPostgres()) {
    CDbRows check;
    if (!Exec("PRAGMA quick_check", {}, &check, strError)) return false;
    if (check.empty() || check[0][0].value_or("") != "ok") {
      strError = "damaged: " + (check.empty() ? std::string("no answer") : check[0][0].value_or(""));
      return false;
    }
  }
  CDbRows rows;
  if (!Exec("SELECT v FROM fr_index_meta WHERE k = 'version'", {}, &rows, strError)) {
    // Missing tables show up here as a failed SELECT. A writer takes a fault of kind kOther as
    // that case and makes them; for another kind of fault the tables are left alone and the error
    // goes to the caller.
    if (m_db.LastFault() != EDbFault::kOther || !bWrite) return false;
    strError.clear();
    return MakeTables(strError);
  }
  const std::string strVersion = rows.empty() ? "" : rows[0][0].value_or("");
  if (strVersion == std::to_string(kIndexVersion)) return true;
  if (!bWrite) {
    strError = "the index is of version " + strVersion + ", not " + std::to_string(kIndexVersion);
    return false;
  }
  strNote = "of version " + (strVersion.empty() ? "unknown" : strVersion) + ", not " + std::to_string(kIndexVersion);
  return MakeTables(strError);
}

// False has two meanings: with strError set the query failed, with strError untouched the index is
// not complete yet. Callers should pass an empty strError to tell them apart.
bool CIndexStore::IsComplete(std::string& strError) {
  CDbRows rows;
  if (!Exec("SELECT v FROM fr_index_meta WHERE k = 'complete'", {}, &rows, strError)) return false;
  return !rows.empty() && rows[0][0].value_or("") == "1";
}

bool CIndexStore::MarkComplete(std::string& strError) {
  return Exec("UPDATE fr_index_meta SET v = '1' WHERE k = 'complete'", {}, nullptr, strError);
}

// Fills the map in two steps, groups first and then their recordings. If the second query fails,
// the groups are there without recordings, so the map counts only when the result is true.
bool CIndexStore::LoadStates(std::map<std::string, CGroupStates>& groups, std::string& strError) {
  CDbRows rows;
  if (!Exec("SELECT grp FROM fr_groups", {}, &rows, strError)) return false;
  groups.clear();
  // The bare operator[] is there for its effect: it makes an empty entry, so a group without
  // recordings is known too.
  for (const CDbValues& row : rows) groups[row[0].value_or("")];
  rows.clear();
  if (!Exec("SELECT grp, name, size, mtime_ns FROM fr_recordings", {}, &rows, strError)) return false;
  for (const CDbValues& row : rows) groups[row[0].value_or("")][row[1].value_or("")] = {IntOf(row[2]), IntOf(row[3])};
  return true;
}

// Runs inside the transaction of Apply, which undoes a half-applied batch when this returns false.
// nNext is the next free sequence number and is moved on past those used here.
bool CIndexStore::ApplyBatch(const CGroupBatch& batch, int64_t& nNext, std::string& strError) {
  const CDbValues group = {batch.strGroup};
  const std::string strSeq = Num(nNext++);
  if (batch.bRemoveGroup) {
    return Exec(
               "INSERT INTO fr_removed (seq, grp, name) SELECT CAST($1 AS BIGINT), grp, name FROM fr_recordings "
               "WHERE grp = CAST($2 AS TEXT)",
               {strSeq, batch.strGroup}, nullptr, strError) &&
           Exec("DELETE FROM fr_recordings WHERE grp = CAST($1 AS TEXT)", group, nullptr, strError) &&
           Exec("DELETE FROM fr_groups WHERE grp = CAST($1 AS TEXT)", group, nullptr, strError);
  }
  // The group is entered even when the batch holds no recordings: ListNames needs this row to tell
  // an empty group from one that the index does not cover.
  if (!Exec("INSERT INTO fr_groups (grp) VALUES (CAST($1 AS TEXT)) ON CONFLICT (grp) DO NOTHING", group, nullptr,
            strError)) {
    return false;
  }
  // Removals come before upserts, so a name in both lists ends up present, and its upsert has the
  // higher number, which Changes takes as the last word.
  for (const std::string& strName : batch.removals) {
    const CDbValues key = {batch.strGroup, strName};
    if (!Exec("DELETE FROM fr_recordings WHERE grp = CAST($1 AS TEXT) AND name = CAST($2 AS TEXT)", key, nullptr,
              strError) ||
        !Exec("INSERT INTO fr_removed (seq, grp, name) VALUES (CAST($1 AS BIGINT), CAST($2 AS TEXT), CAST($3 AS TEXT))",
              {Num(nNext++), batch.strGroup, strName}, nullptr, strError)) {
      return false;
    }
  }
  // Takes the upserts in slices: 250 records make statements of 100, 100 and 50 rows. The
  // parameter numbers start again at $1 in each, hence the i - nFrom below.
  for (size_t nFrom = 0; nFrom < batch.upserts.size(); nFrom += kRowsPerInsert) {
    const size_t nTo = std::min(batch.upserts.size(), nFrom + kRowsPerInsert);
    std::string strSql = std::string("INSERT INTO fr_recordings (") + kColumns + ", seq) VALUES ";
    CDbValues params;
    for (size_t i = nFrom; i < nTo; ++i) {
      strSql += (i > nFrom ? ", " : "") + ValuesText(i - nFrom);
      AppendValues(batch.upserts[i], params);
      params.push_back(Num(nNext++));
    }
    // A replaced record also takes the new seq; without that, Changes would not report it.
    // PostgreSQL refuses to update one row twice in such a statement, so a batch must not list the
    // same name twice among its upserts.
    strSql +=
        " ON CONFLICT (grp, name) DO UPDATE SET start_time = excluded.start_time, start_key = "
        "excluded.start_key, trigger_time = excluded.trigger_time, station = excluded.station, device = "
        "excluded.device, revision = excluded.revision, samples = excluded.samples, span = excluded.span, "
        "analogs = excluded.analogs, digitals = excluded.digitals, size = excluded.size, mtime_ns = "
        "excluded.mtime_ns, seq = excluded.seq";
    if (!Exec(strSql, params, nullptr, strError)) return false;
  }
  return true;
}

// Applies all the batches or none of them. With the sequence at 500, one batch of 2 removals and 3
// upserts spends 501 on the batch itself, 502 and 503 on the removals and 504 to 506 on the
// upserts, and 506 is stored.
bool CIndexStore::Apply(const std::vector<CGroupBatch>& batches, std::string& strError) {
  int64_t nSeq = 0;
  if (!Exec("BEGIN", {}, nullptr, strError)) return false;
  // The steps sit in a lambda so that an early false from one of them leads to the single Rollback
  // below.
  const bool bApplied = [&] {
    if (!Sequence(nSeq, strError)) return false;
    // Each change has a number of its own, so that a page of changes can end anywhere.
    int64_t nNext = nSeq + 1;
    for (const CGroupBatch& batch : batches) {
      if (!ApplyBatch(batch, nNext, strError)) return false;
    }
    if (!Exec("UPDATE fr_index_meta SET v = CAST($1 AS TEXT) WHERE k = 'seq'", {Num(nNext - 1)}, nullptr, strError)) {
      return false;
    }
    // The removals kept are the last 10,000; a page that asks from before them reloads its list.
    CDbRows rows;
    // The offset skips the newest 10,000 rows and finds the next older one. With removals numbered
    // 1 to 10,003 that is 3: rows 1 to 3 go and the floor becomes 3, so a page can still continue
    // from 3 but not from 2.
    if (!Exec("SELECT seq FROM fr_removed ORDER BY seq DESC LIMIT 1 OFFSET 10000", {}, &rows, strError)) return false;
    if (rows.empty()) return true;
    return Exec("DELETE FROM fr_removed WHERE seq <= CAST($1 AS BIGINT)", {rows[0][0]}, nullptr, strError) &&
           Exec("UPDATE fr_index_meta SET v = CAST($1 AS TEXT) WHERE k = 'removed_floor'", {rows[0][0]}, nullptr,
                strError);
  }();
  if (bApplied && Exec("COMMIT", {}, nullptr, strError)) return true;
  m_db.Rollback();
  return false;
}

bool CIndexStore::ListNames(const std::string& strGroup, std::vector<std::string>& names,
                            std::vector<std::string>* pStarts, std::string& strError) {
  CDbRows rows;
  // No row means that the group is not covered: false, with strError left as it was. A covered
  // group without recordings goes on and gives true with an empty list.
  if (!Exec("SELECT grp FROM fr_groups WHERE grp = CAST($1 AS TEXT)", {strGroup}, &rows, strError) || rows.empty()) {
    return false;
  }
  rows.clear();
  if (!Exec("SELECT name, start_time FROM fr_recordings WHERE grp = CAST($1 AS TEXT) ORDER BY name", {strGroup}, &rows,
            strError)) {
    return false;
  }
  names.clear();
  names.reserve(rows.size());
  if (pStarts) pStarts->clear();
  for (CDbValues& row : rows) {
    names.push_back(std::move(row[0].value()));
    if (pStarts) pStarts->push_back(row[1].value_or(""));
  }
  SortAsOnDisk(names, pStarts);
  return true;
}

bool CIndexStore::Find(const CFindQuery& query, std::vector<CIndexRecord>& records, bool& bMore,
                       std::string& strError) {
  // The condition that is true for all rows lets each filter below begin with AND, whichever of
  // them are present.
  std::string strSql = std::string("SELECT ") + kColumns + " FROM fr_recordings WHERE 1 = 1";
  CDbValues params;
  // Stores a value and returns its placeholder, so the number in the text matches the value's
  // place in params. Values go in this way and not into the SQL text itself.
  auto param = [&params](std::optional<std::string> value, const char* szType) {
    params.push_back(std::move(value));
    return std::string("CAST($") + std::to_string(params.size()) + " AS " + szType + ")";
  };
  if (query.from) strSql += " AND start_key >= " + param(Num(*query.from), "BIGINT");
  if (query.to) strSql += " AND start_key <= " + param(Num(*query.to), "BIGINT");
  if (!query.strText.empty()) {
    // One parameter, named three times in the condition, so the pattern is sent once.
    const std::string strLike = param(LikePattern(query.strText), "TEXT");
    strSql += " AND (lower(name) LIKE " + strLike + " ESCAPE '!' OR lower(station) LIKE " + strLike +
              " ESCAPE '!' OR lower(device) LIKE " + strLike + " ESCAPE '!')";
  }
  if (!query.groups.empty()) {
    strSql += " AND grp IN (";
    for (size_t i = 0; i < query.groups.size(); ++i) strSql += (i ? ", " : "") + param(query.groups[i], "TEXT");
    strSql += ")";
  }
  // The order is descending, so the rows that follow are the smaller ones. After (100, "b", "x")
  // come (100, "b", "w"), then (100, "a", "z"), then key 99. Comparing with a row instead of
  // counting an offset keeps pages from shifting when newer recordings arrive in between.
  if (query.afterKey) {
    strSql += " AND (start_key, grp, name) < (" + param(Num(*query.afterKey), "BIGINT") + ", " +
              param(query.strAfterGroup, "TEXT") + ", " + param(query.strAfterName, "TEXT") + ")";
  }
  // One row more than the page is asked for: with a limit of 100, a 101st row proves that there is
  // more and is then dropped.
  strSql += " ORDER BY start_key DESC, grp DESC, name DESC LIMIT " + param(Num(query.nLimit + 1), "BIGINT");
  CDbRows rows;
  if (!Exec(strSql, params, &rows, strError)) return false;
  bMore = rows.size() > static_cast<size_t>(query.nLimit);
  if (bMore) rows.pop_back();
  records.clear();
  for (const CDbValues& row : rows) records.push_back(RecordOf(row));
  return true;
}

bool CIndexStore::Sequence(int64_t& nSeq, std::string& strError) {
  CDbRows rows;
  if (!Exec("SELECT v FROM fr_index_meta WHERE k = 'seq'", {}, &rows, strError)) return false;
  nSeq = rows.empty() ? 0 : IntOf(rows[0][0]);
  return true;
}

// Answers from two lists, the rows of fr_recordings and of fr_removed, merged by sequence number.
// It adds to the lists in changes, so these must be empty on entry. Without since, it fills in
// nSeq and nothing else.
bool CIndexStore::Changes(const std::string& strGroup, std::optional<int64_t> since, int nLimit, CChanges& changes,
                          std::string& strError) {
  CDbRows rows;
  if (!Exec("SELECT k, v FROM fr_index_meta WHERE k IN ('seq', 'removed_floor')", {}, &rows, strError)) return false;
  int64_t nFloor = 0;
  for (const CDbValues& row : rows) (row[0] == std::string("seq") ? changes.nSeq : nFloor) = IntOf(row[1]);
  if (!since) return true;
  // A sequence above the current one comes from another index, and below the floor some removals
  // are no longer kept. Equal to the floor is still fine, as the rows deleted there have numbers
  // up to and including it.
  if (*since > changes.nSeq || *since < nFloor) {
    changes.bReset = true;
    return true;
  }
  // Only changes up to the sequence read above: one the writer makes meanwhile comes in the next
  // answer, which asks from that sequence (each statement sees the index as it is then).
  const CDbValues params = {strGroup, Num(*since), Num(nLimit + 1), Num(changes.nSeq)};
  CDbRows added, removed;
  if (!Exec(std::string("SELECT ") + kColumns +
                ", seq FROM fr_recordings WHERE grp = CAST($1 AS TEXT) AND seq > CAST($2 AS BIGINT) AND seq <= "
                "CAST($4 AS BIGINT) ORDER BY seq LIMIT CAST($3 AS BIGINT)",
            params, &added, strError) ||
      !Exec("SELECT name, seq FROM fr_removed WHERE grp = CAST($1 AS TEXT) AND seq > CAST($2 AS BIGINT) AND seq <= "
            "CAST($4 AS BIGINT) ORDER BY seq LIMIT CAST($3 AS BIGINT)",
            params, &removed, strError)) {
    return false;
  }
  // The first nLimit changes of both, in the order they were made; of a name changed more than
  // once, only its last change counts.
  size_t nAdded = 0, nRemoved = 0;
  int64_t nLast = *since;
  std::map<std::string, std::pair<bool, size_t>> last;  // name: (added, row)
  while (nAdded + nRemoved < static_cast<size_t>(nLimit) && (nAdded < added.size() || nRemoved < removed.size())) {
    // A list that is used up counts as INT64_MAX, so the other one is taken. The seq of an added
    // row is the cell after the 14 of kColumns.
    const int64_t nAddSeq = nAdded < added.size() ? IntOf(added[nAdded][kColumnCount]) : INT64_MAX;
    const int64_t nRemoveSeq = nRemoved < removed.size() ? IntOf(removed[nRemoved][1]) : INT64_MAX;
    const bool bAdd = nAddSeq < nRemoveSeq;
    const size_t nRow = bAdd ? nAdded++ : nRemoved++;
    // The name is cell 1 of an added row and cell 0 of a removed one. Assigning overwrites an
    // earlier change of the same name: removed at 5 and added again at 8 leaves just the added
    // one.
    last[(bAdd ? added : removed)[nRow][bAdd ? 1 : 0].value_or("")] = {bAdd, nRow};
    nLast = bAdd ? nAddSeq : nRemoveSeq;
  }
  // The map is walked by name, so the lists come out in name order, not in the order of the
  // changes.
  for (const auto& [strName, change] : last) {
    if (change.first) changes.records.push_back(RecordOf(added[change.second]));
    if (!change.first) changes.removed.push_back(strName);
  }
  changes.bMore = nAdded < added.size() || nRemoved < removed.size();
  // With a limit of 3, additions at 11, 14 and 15 and removals at 12 and 13, the page takes 11, 12
  // and 13 and answers with sequence 13. The newest sequence would make the next request skip 14
  // and 15.
  if (changes.bMore) changes.nSeq = nLast;
  return true;
}
