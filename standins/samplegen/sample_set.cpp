// The demo's sample data.
#include "standins/samplegen/sample_set.h"

#include <system_error>

#include "standins/comtrade/comtrade_time.h"
#include "standins/comtrade/comtrade_writer.h"
#include "standins/samplegen/fault_model.h"
#include "standins/samplegen/untidy_set.h"

namespace fs = std::filesystem;

namespace {

// Describes the demo recordings as a table and writes each row through the fault model and the
// COMTRADE writer. WriteSampleSet walks the table, then adds the untidy recordings and finally the
// SQLite database. SampleGroups supplies the database rows separately, so a new group folder
// appears in the database only if it is added there as well.
struct CSampleFile {
  const char* szGroup;
  const char* szName;
  const char* szPhases;
  bool bToGround;
  ComtradeRevision revision;
  ComtradeFormat format;
  bool bSingleFile;
  std::vector<CRateSegment> rates;  // {{0, n}}: time from the stamps
  CComtradeTime start;
  bool bEventsOnly;
};

std::vector<CSampleFile> SampleFiles() {
  using R = ComtradeRevision;
  using F = ComtradeFormat;
  // The position of a row fixes its noise seed, so a row inserted in the middle changes the noise
  // of all rows after it. Single-rate rows last 0.4 s, as 1600 samples at 4000 per second do. The
  // row timed by stamps has 1000 samples at the scenario's default of 4000 per second, which is
  // 0.25 s and still covers the clearing of the fault.
  return {
      {"FR01",
       "FR01_20260314_092653_AG",
       "A",
       true,
       R::Rev2013,
       F::Binary,
       false,
       {{4000, 1600}},
       MakeComtradeTime(2026, 3, 14, 9, 26, 53, 589793),
       false},
      {"FR01",
       "FR01_20260314_101502_BC",
       "BC",
       false,
       R::Rev1999,
       F::Ascii,
       false,
       {{1200, 480}},
       MakeComtradeTime(2026, 3, 14, 10, 15, 2, 125000),
       false},
      {"FR01",
       "FR01_20260315_034411_ABC",
       "ABC",
       false,
       R::Rev2013,
       F::Float32,
       true,
       {{4000, 1600}},
       MakeComtradeTime(2026, 3, 15, 3, 44, 11, 4200),
       false},
      {"FR02",
       "FR02_20260310_141230_BCG",
       "BC",
       true,
       R::Rev2013,
       F::Binary32,
       false,
       {{5000, 1500}, {1000, 2200}},
       MakeComtradeTime(2026, 3, 10, 14, 12, 30, 250000),
       false},
      {"FR02",
       "FR02_19980607_081500_AG",
       "A",
       true,
       R::Rev1991,
       F::Ascii,
       false,
       {{1000, 400}},
       MakeComtradeTime(1998, 6, 7, 8, 15, 0, 0),
       false},
      {"FR02",
       "FR02_20260311_225959_CG",
       "C",
       true,
       R::Rev1999,
       F::Binary,
       false,
       {{2000, 800}},
       MakeComtradeTime(2026, 3, 11, 22, 59, 59, 100000),
       false},
      {"FR03",
       "FR03_20260312_063015_AG",
       "A",
       true,
       R::Rev2013,
       F::Ascii,
       true,
       {{0, 1000}},
       MakeComtradeTime(2026, 3, 12, 6, 30, 15, 123456789, 9),
       false},
      {"FR03",
       "FR03_20260312_063015_SOE",
       "A",
       true,
       R::Rev2013,
       F::Ascii,
       false,
       {{1000, 400}},
       MakeComtradeTime(2026, 3, 12, 6, 30, 15, 123456),
       true},
  };
}

bool WriteSample(const fs::path& dataDir, const CSampleFile& file, unsigned nSeed, std::string& strError) {
  CFaultScenario scenario;
  // The group code serves as device name and as folder name. The station name and the stamp rate
  // keep the scenario's defaults.
  scenario.m_strDevice = file.szGroup;
  scenario.m_strFaultedPhases = file.szPhases;
  scenario.m_bToGround = file.bToGround;
  scenario.m_rates = file.rates;
  scenario.m_startTime = file.start;
  scenario.m_nNoiseSeed = nSeed;
  const CComtradeRecording recording = file.bEventsOnly ? MakeEventRecording(scenario) : MakeFaultRecording(scenario);
  CWriteOptions options;
  // The fault model sets revision 2013 for every recording, so the revision and format of the row
  // reach the writer through these options.
  options.m_revision = file.revision;
  options.m_format = file.format;
  options.m_bSingleFile = file.bSingleFile;
  std::error_code ec;
  fs::create_directories(dataDir / file.szGroup, ec);
  return WriteComtrade(recording, dataDir / file.szGroup / file.szName, options, strError);
}

}  // namespace

// Both the SQLite file and the server are filled from this list. The codes FR01 to FR03 match the
// folder names in SampleFiles, while PMU01 and "0" have no rows there.
std::vector<CModelGroup> SampleGroups() {
  // Inserted out of number order: the catalogue must sort by group number itself.
  return {{2, "FR01", "220kV Hillside Line 1 recorder", 201},
          {1, "FR02", "1号主变 Transformer T1 recorder", 201},
          {3, "PMU01", "Phasor measurement unit (not a recorder)", 105},
          {4, "0", "Unassigned recorder slot", 201},
          {5, "FR03", "110kV Busbar recorder", 201}};
}

bool WriteSampleSet(const fs::path& dataDir, const fs::path& dbPath, std::vector<std::string>& written,
                    std::string& strError) {
  unsigned nSeed = 1;
  for (const CSampleFile& file : SampleFiles()) {
    // Seeds run from 1 to 8 in table order, so each run repeats the same noise. A failure stops
    // here and leaves the earlier files in place.
    if (!WriteSample(dataDir, file, nSeed++, strError)) return false;
    // Lists one path per recording: the .cff file when everything is in one file, otherwise the
    // .cfg file.
    written.push_back(std::string(file.szGroup) + "/" + file.szName + (file.bSingleFile ? ".cff" : ".cfg"));
  }
  if (!WriteUntidySet(dataDir, written, strError)) return false;
  // The database comes last because SQLite does not create folders, and the default path lies
  // inside dataDir, which the recordings have created by then.
  return dbPath.empty() || WriteModelDatabase(dbPath.string(), SampleGroups(), strError);
}
