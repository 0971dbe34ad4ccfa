// fr_samplegen: writes the sample recordings, one folder per recorder group, and KXMODEL.db.
#include <iostream>
#include <string>

#include "tools/samplegen/sample_set.h"
#include "tools/version_option.h"

namespace {

// Turns the command line into a data folder and a database path, has WriteSampleSet fill both,
// then lists the written files on stdout with the database last. Errors go to stderr, with exit
// code 2 for a bad command line and 1 when writing fails.
const char kUsage[] =
    "Usage: fr_samplegen --data DIR [--db FILE] | --version\n"
    "Writes sample COMTRADE recordings of three-phase faults below DIR, one folder per recorder\n"
    "group, and the model database FILE (default DIR/KXMODEL.db) listing those groups. The group\n"
    "FR04, which the database does not list, holds recordings as untidy as real recorders write.\n";

}  // namespace

int main(int argc, char** argv) {
  if (AnswerVersion("fr_samplegen", argc, argv)) return 0;
  std::string strData, strDb;
  for (int i = 1; i < argc; ++i) {
    const std::string strArg = argv[i];
    if (strArg == "--help" || strArg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // An option that comes last without its value fails the i + 1 test and ends as an unexpected
    // argument. A repeated option keeps its last value.
    if ((strArg == "--data" || strArg == "--db") && i + 1 < argc) {
      (strArg == "--data" ? strData : strDb) = argv[++i];
      continue;
    }
    std::cerr << "fr_samplegen: unexpected argument \"" << strArg << "\"\n" << kUsage;
    return 2;
  }
  if (strData.empty()) {
    std::cerr << "fr_samplegen: --data DIR is required\n" << kUsage;
    return 2;
  }
  // Settled after the loop, so the options may come in either order: "--data out" alone gives
  // out/KXMODEL.db.
  if (strDb.empty()) strDb = strData + "/KXMODEL.db";
  std::vector<std::string> written;
  std::string strError;
  if (!WriteSampleSet(strData, strDb, written, strError)) {
    std::cerr << "fr_samplegen: " << strError << "\n";
    return 1;
  }
  for (const std::string& strFile : written) std::cout << strData << "/" << strFile << "\n";
  std::cout << strDb << "\n";
  return 0;
}
