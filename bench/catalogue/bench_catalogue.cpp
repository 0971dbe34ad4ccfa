// The catalogue's select on PostgreSQL through CKX_DBOption (one connection per select, as a
// launch makes it) against bare libpq doing the same work and against the same select on SQLite;
// then, with 300,000 matching rows, the catalogue's read of the 64 rows it keeps against bare
// libpq running the very statement the catalogue sends, and beside it bare libpq asking for only
// those 64 rows, in time and in peak memory. Each ratio from pairs taken in turn.
#include <libpq-fe.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "bench/support/paired_ratio.h"
#include "platform/kx_dboption.h"
#include "support/postgres_cluster.h"
#include "tests/launch/postgres_model.h"

namespace {

// Times one catalogue query along several paths and prints the medians and their ratios. main
// fills a temporary PostgreSQL cluster and a SQLite file with the same 70 rows and runs the first
// group of benchmarks. It then refills the server's table with 300,000 rows and runs the second
// group, followed by the memory measurements in forked children. The benchmark functions reach the
// cluster and the temporary root through globals, so main must set both before any of them runs.
// Each group checks fixed row counts and is valid only while its own data is loaded.
const char kStatement[] =
    "select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from KXMODEL.dbo.TB1001_GROUP "
    "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO";
// The same query without the database prefix, for the bare libpq paths, whose connection already
// names kxmodel. Keep its columns, filter and order in step with kStatement, or the ratios compare
// different work.
const char kMappedStatement[] =
    "select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from dbo.TB1001_GROUP "
    "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO";

[[noreturn]] void Fail(const std::string& strWhat) {
  std::fprintf(stderr, "bench_catalogue: %s\n", strWhat.c_str());
  std::exit(1);
}

std::unique_ptr<CPostgresCluster> g_pCluster;
std::unique_ptr<CTempRoot> g_pRoot;
std::string g_strServerSettings;

// The settings file is the switch: present for the server, absent for SQLite. The choice outlasts
// the call, so each benchmark that depends on it sets it before its timed loop.
void UseServer(bool bServer) {
  std::filesystem::path file = g_pRoot->Path() / "cfg" / "ModelDatabase.ini";
  if (bServer) {
    frtest::WriteServerSettings(g_pRoot->Path(), g_pCluster->ReaderConnection("kxmodel"));
  } else {
    // Removing a file that is already absent is no error, so repeated calls are harmless.
    std::filesystem::remove(file);
  }
}

// The catalogue's select, one connection per select as a launch makes it.
void SelectThroughDbOption() {
  CKX_DBOption dboption;
  dboption.BeginSelectRcdSet(kStatement, 101);
  if (dboption.GetRcdCount() != 70) Fail(std::string("the catalogue's select: ") + dboption.GetLastErrorText());
  dboption.EndSelectRcdSet();
}

// The floor: a blocking connect, strSql, the first nCopied rows copied out (all when 0), the
// connection closed; false when the server did not answer nRows rows.
bool BareLibpq(const std::string& strSql, int nRows, int nCopied) {
  PGconn* pConn = PQconnectdb(g_pCluster->ReaderConnection("kxmodel").c_str());
  PGresult* pResult = PQexec(pConn, strSql.c_str());
  const int nAnswered = PQntuples(pResult);
  const int nCopy = nCopied > 0 ? std::min(nCopied, nAnswered) : nAnswered;
  std::vector<std::string> cells;
  for (int nRow = 0; nRow < nCopy; ++nRow) {
    for (int nCol = 0; nCol < 3; ++nCol) cells.emplace_back(PQgetvalue(pResult, nRow, nCol));
  }
  benchmark::DoNotOptimize(cells);
  PQclear(pResult);
  PQfinish(pConn);
  return nAnswered == nRows;
}

const int kManyRows = 300000;
const int kKept = 64;

// The launch's read: the catalogue's statement, its 64 rows kept.
bool KeepCatalogueRows() {
  CKX_DBOption dboption;
  // With the limit passed, the count is expected to be 64 although 300,000 rows match.
  dboption.BeginSelectRcdSet(kStatement, 101, kKept);
  return dboption.GetRcdCount() == kKept;
}

// The launch's statement with every row read, as before the catalogue kept only its own.
bool ReadEveryRow() {
  CKX_DBOption dboption;
  dboption.BeginSelectRcdSet(kStatement, 101);
  return dboption.GetRcdCount() == kManyRows;
}

// The floor: the very statement the catalogue sends, which cannot carry a row limit; the 64
// rows kept copied out.
bool BareLibpqStatement() { return BareLibpq(kMappedStatement, kManyRows, kKept); }
// For information: the server asked for the 64 rows alone.
bool BareLibpqFirstRows() {
  return BareLibpq(std::string(kMappedStatement) + " limit " + std::to_string(kKept), kKept, kKept);
}

// A read that must give its rows, as a function to time.
std::function<void()> Checked(bool (*pfnRead)(), const char* pszWhat) {
  return [pfnRead, pszWhat] {
    if (!pfnRead()) Fail(std::string(pszWhat) + " gave another row count");
  };
}

// What one read adds to the peak memory of a process: run in a child of its own, against a child
// that does nothing; in kB.
long PeakGrowthKb(const std::function<bool()>& read) {
  long nPeaks[2] = {0, 0};
  for (int nPass = 0; nPass < 2; ++nPass) {
    pid_t pid = fork();
    // Pass 0 short-circuits before read(). _exit keeps the child from running destructors on the
    // globals it shares with the parent and from flushing its copy of the parent's stdio buffers.
    if (pid == 0) _exit(nPass == 0 || read() ? 0 : 1);
    int nStatus = 0;
    rusage usage = {};
    // The pid < 0 test must come first: wait4 with -1 would wait for any child.
    if (pid < 0 || wait4(pid, &nStatus, 0, &usage) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
      return -1;
    nPeaks[nPass] = usage.ru_maxrss;
  }
  return nPeaks[1] - nPeaks[0];
}

}  // namespace

int main() {
  g_pRoot = std::make_unique<CTempRoot>("frbench.");
  g_pCluster = std::make_unique<CPostgresCluster>();
  if (!g_pCluster->Error().empty()) {
    std::fprintf(stderr, "bench_catalogue: %s\n", g_pCluster->Error().c_str());
    return 1;
  }
  std::vector<frtest::GroupRow> rows;
  for (int i = 70; i >= 1; --i) rows.push_back({i, "G" + std::to_string(i), "Group " + std::to_string(i), 201});
  CTempFolder secrets("frbench-pass.");
  const std::string strPassFile = (secrets.Path() / "pgpass").string();
  CScopedEnv passFile("PGPASSFILE", strPassFile);
  std::string strError = frtest::MakeModelTable(*g_pCluster, rows);
  if (strError.empty()) strError = frtest::MakeModelDatabase(g_pRoot->Path() / "data" / "KXMODEL.db", rows);
  if (!strError.empty() || !g_pCluster->WritePassFile(strPassFile, g_pCluster->ReaderPassword())) {
    std::fprintf(stderr, "bench_catalogue: cannot fill the model database: %s\n", strError.c_str());
    return 1;
  }

  // The 70-row catalogue: each sample about 100 ms of selects, through the catalogue and bare.
  const double kSampleMs = 100;
  UseServer(false);
  frbench::Side onSqlite = frbench::TimedSide(SelectThroughDbOption, kSampleMs);
  UseServer(true);
  frbench::Side onServer = frbench::TimedSide(SelectThroughDbOption, kSampleMs);
  frbench::Side bare = frbench::TimedSide(
      [] {
        if (!BareLibpq(kMappedStatement, 70, 0)) Fail("bare libpq gave another row count");
      },
      kSampleMs);
  frbench::PrintPairs("catalogue PostgreSQL/bare libpq", frbench::TakePairs(onServer, bare, frbench::ShortCase()),
                      frbench::AtMost(1.1), "PostgreSQL", "bare libpq", "ms");
  const frbench::CPairs fileAndServer = frbench::TakePairs(
      [&] {
        UseServer(true);
        return onServer();
      },
      [&] {
        UseServer(false);
        return onSqlite();
      },
      frbench::ShortCase());
  frbench::PrintPairs("catalogue PostgreSQL/SQLite", fileAndServer, frbench::NoGoal(), "PostgreSQL", "SQLite", "ms");

  // Made by the server: more rows than one statement takes parameters.
  strError = frtest::MakeModelTable(*g_pCluster, {});
  if (strError.empty()) {
    strError = g_pCluster->Exec("kxmodel",
                                "insert into dbo.TB1001_GROUP select i, 'G' || i, 'Group ' || i, 201 from "
                                "generate_series(" +
                                    std::to_string(kManyRows) +
                                    ", 1, -1) i; "
                                    "analyze dbo.TB1001_GROUP");
  }
  if (!strError.empty()) Fail("cannot fill " + std::to_string(kManyRows) + " rows: " + strError);
  UseServer(true);
  std::printf("%d matching rows, the catalogue keeps %d:\n", kManyRows, kKept);
  const frbench::Side kept = frbench::TimedSide(Checked(KeepCatalogueRows, "the catalogue"), 0);
  const frbench::Side statement = frbench::TimedSide(Checked(BareLibpqStatement, "bare libpq"), 0);
  frbench::PrintPairs("catalogue/bare libpq, the same statement",
                      frbench::TakePairs(kept, statement, frbench::ShortCase()), frbench::AtMost(1.1), "catalogue",
                      "bare libpq", "ms");
  const frbench::Side limited = frbench::TimedSide(Checked(BareLibpqFirstRows, "bare libpq with limit 64"), 0);
  frbench::PrintPairs("catalogue/bare libpq with limit 64", frbench::TakePairs(kept, limited, frbench::ShortCase()),
                      frbench::NoGoal(), "catalogue", "bare libpq with limit", "ms");
  const frbench::Side every = frbench::TimedSide(Checked(ReadEveryRow, "every row read"), 0);
  frbench::PrintPairs("every row read/bare libpq, the same statement",
                      frbench::TakePairs(every, statement, frbench::ShortCase()), frbench::NoGoal(), "every row read",
                      "bare libpq", "ms");

  // Peak memory that one read adds, in kB.
  const auto growth = [](bool (*pfnRead)()) {
    return [pfnRead] {
      const long nKb = PeakGrowthKb(pfnRead);
      return nKb < 0 ? NAN : static_cast<double>(std::max(1L, nKb));
    };
  };
  frbench::PrintPairs("peak memory catalogue/bare libpq, the same statement",
                      frbench::TakePairs(growth(KeepCatalogueRows), growth(BareLibpqStatement), frbench::ShortCase()),
                      frbench::NoGoal(), "catalogue", "bare libpq", "kB");
  frbench::PrintPairs("peak memory catalogue/bare libpq with limit 64",
                      frbench::TakePairs(growth(KeepCatalogueRows), growth(BareLibpqFirstRows), frbench::ShortCase()),
                      frbench::NoGoal(), "catalogue", "bare libpq with limit", "kB");
  frbench::PrintPairs("peak memory every row read/bare libpq, the same statement",
                      frbench::TakePairs(growth(ReadEveryRow), growth(BareLibpqStatement), frbench::ShortCase()),
                      frbench::NoGoal(), "every row read", "bare libpq", "kB");
  g_pCluster.reset();
  return 0;
}
