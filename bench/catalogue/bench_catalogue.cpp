// The catalogue's select on PostgreSQL through CKX_DBOption (one connection per select, as a
// launch makes it) against the same select on SQLite and against bare libpq doing the same work;
// then, with 300,000 matching rows, the catalogue's read of the 64 rows it keeps against bare
// libpq asking the server for only those, in time and in peak memory.
#include <libpq-fe.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/kx_dboption.h"
#include "support/median_reporter.h"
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

void SelectThroughDbOption(benchmark::State& state) {
  for (auto _ : state) {
    CKX_DBOption dboption;
    dboption.BeginSelectRcdSet(kStatement, 101);
    // 70 is the number of rows main seeds. The check turns a failed or short select into a
    // reported error instead of a misleadingly fast time.
    if (dboption.GetRcdCount() != 70) state.SkipWithError(dboption.GetLastErrorText());
    dboption.EndSelectRcdSet();
  }
}

void BM_CatalogueOnPostgres(benchmark::State& state) {
  UseServer(true);
  SelectThroughDbOption(state);
}

void BM_CatalogueOnSqlite(benchmark::State& state) {
  UseServer(false);
  SelectThroughDbOption(state);
}

// The floor: a blocking connect, the same statement, the rows copied out, the connection closed.
void BM_BareLibpq(benchmark::State& state) {
  const std::string strConnection = g_pCluster->ReaderConnection("kxmodel");
  for (auto _ : state) {
    PGconn* pConn = PQconnectdb(strConnection.c_str());
    PGresult* pResult = PQexec(pConn, kMappedStatement);
    std::vector<std::string> cells;
    for (int nRow = 0; nRow < PQntuples(pResult); ++nRow) {
      // PQgetvalue points into the result, so the cells must be copied before PQclear.
      for (int nCol = 0; nCol < 3; ++nCol) cells.emplace_back(PQgetvalue(pResult, nRow, nCol));
    }
    // A failed connect or query has no tuples, so it shows up here as 0 cells instead of 70 * 3 =
    // 210. The message must be read before PQfinish frees the connection.
    if (cells.size() != 70 * 3) state.SkipWithError(PQerrorMessage(pConn));
    benchmark::DoNotOptimize(cells);
    PQclear(pResult);
    PQfinish(pConn);
  }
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

// The floor: the server asked for the 64 rows alone, with a blocking connect, the rows copied out.
bool BareLibpqFirstRows() {
  PGconn* pConn = PQconnectdb(g_pCluster->ReaderConnection("kxmodel").c_str());
  PGresult* pResult = PQexec(pConn, (std::string(kMappedStatement) + " limit " + std::to_string(kKept)).c_str());
  std::vector<std::string> cells;
  for (int nRow = 0; nRow < PQntuples(pResult); ++nRow) {
    for (int nCol = 0; nCol < 3; ++nCol) cells.emplace_back(PQgetvalue(pResult, nRow, nCol));
  }
  benchmark::DoNotOptimize(cells);
  PQclear(pResult);
  PQfinish(pConn);
  return cells.size() == kKept * 3;
}

// Takes the same functions that PeakGrowthKb runs, so the times and the memory figures describe
// the same work.
void Repeat(benchmark::State& state, bool (*read)()) {
  for (auto _ : state) {
    if (!read()) state.SkipWithError("the select gave another row count");
  }
}
void BM_ManyRowsCatalogue(benchmark::State& state) { Repeat(state, KeepCatalogueRows); }
void BM_ManyRowsEveryRowRead(benchmark::State& state) { Repeat(state, ReadEveryRow); }
void BM_ManyRowsBareLibpq(benchmark::State& state) { Repeat(state, BareLibpqFirstRows); }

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

// Function names matter here: main selects benchmarks by pattern and looks up their medians by
// these exact names.
BENCHMARK(BM_CatalogueOnPostgres)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareLibpq)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CatalogueOnSqlite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ManyRowsCatalogue)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ManyRowsEveryRowRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ManyRowsBareLibpq)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  g_pRoot = std::make_unique<CTempRoot>("frbench.");
  g_pCluster = std::make_unique<CPostgresCluster>();
  if (!g_pCluster->Error().empty()) {
    std::fprintf(stderr, "bench_catalogue: %s\n", g_pCluster->Error().c_str());
    return 1;
  }
  std::vector<frtest::GroupRow> rows;
  // Rows go in from 70 down to 1, the reverse of the query's order. All carry type 201 and none
  // has the code '0', so all 70 match.
  for (int i = 70; i >= 1; --i) rows.push_back({i, "G" + std::to_string(i), "Group " + std::to_string(i), 201});
  CTempFolder secrets("frbench-pass.");
  const std::string strPassFile = (secrets.Path() / "pgpass").string();
  // libpq looks up passwords in the file this variable names. It stays set until main returns, so
  // the forked children inherit it too.
  CScopedEnv passFile("PGPASSFILE", strPassFile);
  std::string strError = frtest::MakeModelTable(*g_pCluster, rows);
  if (strError.empty()) strError = frtest::MakeModelDatabase(g_pRoot->Path() / "data" / "KXMODEL.db", rows);
  if (!strError.empty() || !g_pCluster->WritePassFile(strPassFile, g_pCluster->ReaderPassword())) {
    std::fprintf(stderr, "bench_catalogue: cannot fill the model database: %s\n", strError.c_str());
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  CMedianReporter reporter;
  UseServer(true);
  // The anchored pattern leaves out BM_ManyRowsBareLibpq and the other BM_ManyRows benchmarks,
  // whose row checks would fail on 70 rows.
  benchmark::RunSpecifiedBenchmarks(&reporter, "^BM_(CatalogueOn|BareLibpq)");
  double dServer = reporter.Median("BM_CatalogueOnPostgres");
  double dBare = reporter.Median("BM_BareLibpq");
  double dFile = reporter.Median("BM_CatalogueOnSqlite");
  // These comparisons are also false for NaN, so a missing median suppresses the ratios.
  if (dServer > 0 && dBare > 0 && dFile > 0) {
    std::printf("catalogue select median: PostgreSQL %.3f ms, bare libpq %.3f ms, SQLite %.3f ms\n", dServer, dBare,
                dFile);
    std::printf("ratio PostgreSQL/bare libpq: %.2f; ratio PostgreSQL/SQLite: %.1f\n", dServer / dBare, dServer / dFile);
  }

  // Made by the server: more rows than one statement takes parameters.
  strError = frtest::MakeModelTable(*g_pCluster, {});
  if (strError.empty()) {
    // The series counts down from 300,000 to 1, again against the query's order. The analyze gives
    // the planner statistics for the new size before anything is timed.
    strError = g_pCluster->Exec("kxmodel",
                                "insert into dbo.TB1001_GROUP select i, 'G' || i, 'Group ' || i, 201 from "
                                "generate_series(" +
                                    std::to_string(kManyRows) +
                                    ", 1, -1) i; "
                                    "analyze dbo.TB1001_GROUP");
  }
  if (!strError.empty()) {
    std::fprintf(stderr, "bench_catalogue: cannot fill %d rows: %s\n", kManyRows, strError.c_str());
    return 1;
  }
  // Needed again because BM_CatalogueOnSqlite removed the settings file in the first run.
  UseServer(true);
  benchmark::RunSpecifiedBenchmarks(&reporter, "^BM_ManyRows");
  double dKept = reporter.Median("BM_ManyRowsCatalogue");
  double dEvery = reporter.Median("BM_ManyRowsEveryRowRead");
  double dFloor = reporter.Median("BM_ManyRowsBareLibpq");
  long nKeptKb = PeakGrowthKb(KeepCatalogueRows);
  long nEveryKb = PeakGrowthKb(ReadEveryRow);
  long nFloorKb = PeakGrowthKb(BareLibpqFirstRows);
  if (dKept > 0 && dEvery > 0 && dFloor > 0) {
    std::printf(
        "%d matching rows, median: catalogue (64 kept) %.1f ms, every row read %.1f ms, bare libpq "
        "with limit 64 %.1f ms\n",
        kManyRows, dKept, dEvery, dFloor);
    std::printf("ratio catalogue/bare libpq: %.2f; ratio every row read/bare libpq: %.2f\n", dKept / dFloor,
                dEvery / dFloor);
  }
  if (nKeptKb >= 0 && nEveryKb >= 0 && nFloorKb >= 0) {
    std::printf("peak memory added: catalogue %ld kB, every row read %ld kB, bare libpq with limit 64 %ld kB\n",
                nKeptKb, nEveryKb, nFloorKb);
    // A floor of 0 kB is raised to 1 so that the division stays defined; the ratio is then simply
    // the growth in kB.
    std::printf("ratio catalogue/bare libpq: %.2f; ratio every row read/bare libpq: %.1f\n",
                static_cast<double>(nKeptKb) / std::max(1L, nFloorKb),
                static_cast<double>(nEveryKb) / std::max(1L, nFloorKb));
  }
  // Ends the cluster while the root, the password file and its variable still exist. Left to
  // static destruction, the root would go first, as it is declared after the cluster.
  g_pCluster.reset();
  return 0;
}
