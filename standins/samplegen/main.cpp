// fr_samplegen: writes the sample recordings, one folder per recorder group, and the model database.
#include <iostream>
#include <string>

#include "standins/samplegen/sample_set.h"
#include "standins/version_option.h"

namespace {

// Turns the command line into one run of the sample writers and reports the result. The recordings
// are written in every successful run, while the model database goes either to an SQLite file or
// to a server. Paths of the written recordings go to standard output and errors to standard error.
// The exit code is 0 on success, help or version, 1 when writing fails and 2 for wrong usage.
const char kUsage[] =
    "Usage: fr_samplegen --data DIR [--db FILE | --postgresql CONNECTION] | --version\n"
    "Writes sample COMTRADE recordings of three-phase faults below DIR, one folder per recorder\n"
    "group, and the model database listing those groups: the SQLite file FILE (default\n"
    "DIR/KXMODEL.db), or, with --postgresql, table dbo.TB1001_GROUP on the PostgreSQL server\n"
    "that the libpq connection string CONNECTION names (a password comes from PGPASSFILE).\n"
    "The group FR04, which the database does not list, holds recordings as untidy as real\n"
    "recorders write.\n";

}  // namespace

int main(int argc, char** argv) {
  if (AnswerVersion("fr_samplegen", argc, argv)) return 0;
  std::string strData, strDb, strServer;
  for (int i = 1; i < argc; ++i) {
    const std::string strArg = argv[i];
    if (strArg == "--help" || strArg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // An option given last, without its value, fails this test and is reported as unexpected. A
    // repeated option keeps its last value.
    if ((strArg == "--data" || strArg == "--db" || strArg == "--postgresql") && i + 1 < argc) {
      (strArg == "--data" ? strData : strArg == "--db" ? strDb : strServer) = argv[++i];
      continue;
    }
    std::cerr << "fr_samplegen: unexpected argument \"" << strArg << "\"\n" << kUsage;
    return 2;
  }
  if (strData.empty()) {
    std::cerr << "fr_samplegen: --data DIR is required\n" << kUsage;
    return 2;
  }
  if (!strDb.empty() && !strServer.empty()) {
    std::cerr << "fr_samplegen: --db and --postgresql name two databases; give one\n" << kUsage;
    return 2;
  }
  if (strDb.empty() && strServer.empty()) strDb = strData + "/KXMODEL.db";
  std::vector<std::string> written;
  std::string strError;
  // With a server, strDb is still empty here, so WriteSampleSet skips the SQLite file. The server
  // is contacted only after all files are written.
  if (!WriteSampleSet(strData, strDb, written, strError) ||
      (!strServer.empty() && !WriteModelDatabaseToServer(strServer, SampleGroups(), strError))) {
    std::cerr << "fr_samplegen: " << strError << "\n";
    return 1;
  }
  for (const std::string& strFile : written) std::cout << strData << "/" << strFile << "\n";
  std::cout << (strServer.empty() ? strDb : "dbo.TB1001_GROUP on the server") << "\n";
  return 0;
}
