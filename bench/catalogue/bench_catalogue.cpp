// The catalogue's select on PostgreSQL through CKX_DBOption (one connection per select, as a
// launch makes it) against the same select on SQLite and against bare libpq doing the same work.
#include <libpq-fe.h>

#include <cstdio>
#include <memory>

#include "platform/kx_dboption.h"
#include "support/median_reporter.h"
#include "support/postgres_cluster.h"
#include "tests/launch/postgres_model.h"

namespace {

const char kStatement[] =
    "select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from KXMODEL.dbo.TB1001_GROUP "
    "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO";
const char kMappedStatement[] =
    "select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from dbo.TB1001_GROUP "
    "where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO";

std::unique_ptr<CPostgresCluster> g_pCluster;
std::unique_ptr<CTempRoot> g_pRoot;
std::string g_strServerSettings;

void UseServer(bool bServer) {
  std::filesystem::path file = g_pRoot->Path() / "cfg" / "ModelDatabase.ini";
  if (bServer) {
    frtest::WriteServerSettings(g_pRoot->Path(), g_pCluster->ReaderConnection("kxmodel"));
  } else {
    std::filesystem::remove(file);
  }
}

void SelectThroughDbOption(benchmark::State& state) {
  for (auto _ : state) {
    CKX_DBOption dboption;
    dboption.BeginSelectRcdSet(kStatement, 101);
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
      for (int nCol = 0; nCol < 3; ++nCol) cells.emplace_back(PQgetvalue(pResult, nRow, nCol));
    }
    if (cells.size() != 70 * 3) state.SkipWithError(PQerrorMessage(pConn));
    benchmark::DoNotOptimize(cells);
    PQclear(pResult);
    PQfinish(pConn);
  }
}

BENCHMARK(BM_CatalogueOnPostgres)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareLibpq)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CatalogueOnSqlite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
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

  benchmark::Initialize(&argc, argv);
  CMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double dServer = reporter.Median("BM_CatalogueOnPostgres");
  double dBare = reporter.Median("BM_BareLibpq");
  double dFile = reporter.Median("BM_CatalogueOnSqlite");
  if (dServer > 0 && dBare > 0 && dFile > 0) {
    std::printf("catalogue select median: PostgreSQL %.3f ms, bare libpq %.3f ms, SQLite %.3f ms\n", dServer, dBare,
                dFile);
    std::printf("ratio PostgreSQL/bare libpq: %.2f; ratio PostgreSQL/SQLite: %.1f\n", dServer / dBare, dServer / dFile);
  }
  g_pCluster.reset();
  return 0;
}
