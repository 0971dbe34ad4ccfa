// The sample data: every recording readable, the model database listing the groups that have folders.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "support/temp_root.h"
#include "standins/comtrade/comtrade_reader.h"
#include "standins/samplegen/sample_set.h"
#include "standins/samplegen/untidy_set.h"

namespace fs = std::filesystem;

namespace {

// The codes the plug-in's catalogue statement selects, in its order.
std::vector<std::string> CatalogueCodes(const fs::path& dbPath) {
  // A database that cannot be opened or queried gives an empty list, which the callers'
  // comparisons then report.
  std::vector<std::string> codes;
  sqlite3* db = nullptr;
  // Read-only, so a missing database is an error instead of being created empty.
  if (sqlite3_open_v2(dbPath.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // The <> condition also drops rows whose code is NULL, so the text read from column 0 is there
    // for each row.
    const char* szQuery =
        "select F1001_GROUPCODE,F1001_GROUPDESC,F1001_GROUPNO from TB1001_GROUP"
        " where F1005_DEVTYPEID=201 and F1001_GROUPCODE<>'0' order by F1001_GROUPNO";
    if (sqlite3_prepare_v2(db, szQuery, -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW)
        codes.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    // Does nothing for the null statement of a failed prepare. It has to come before the close,
    // which refuses while a statement is still open.
    sqlite3_finalize(stmt);
  }
  // Called after a failed open too, since SQLite usually hands out a handle even then.
  sqlite3_close(db);
  return codes;
}

TEST(SampleData, EveryRecordingReadsAndTheCatalogueMatchesTheFolders) {
  CTempFolder data;
  std::vector<std::string> written;
  std::string strError;
  ASSERT_TRUE(WriteSampleSet(data.Path(), data.Path() / "KXMODEL.db", written, strError)) << strError;
  std::set<std::string> formats, groups;
  bool bNonAsciiName = false;
  // The names in written are relative to the data folder and start with the group, as in
  // "FR02/...".
  for (const std::string& strFile : written) {
    CComtradeRecording rec;
    ASSERT_TRUE(LoadComtradeFile(data.Path() / strFile, "UTF-8", rec, strError)) << strFile << ": " << strError;
    EXPECT_GT(rec.m_nSamples, 100u) << strFile;
    // Each combination of revision, data format and container counts once. The last letter tells a
    // .cff from a .cfg.
    formats.insert(std::to_string(static_cast<int>(rec.m_config.m_revision)) + "/" +
                   std::to_string(static_cast<int>(rec.m_config.m_format)) + (strFile.back() == 'f' ? "/cff" : ""));
    groups.insert(strFile.substr(0, strFile.find('/')));
    for (const CAnalogChannel& channel : rec.m_config.m_analogs) {
      // Bytes from 0x80 up belong to characters outside ASCII in UTF-8. The loop variable is
      // unsigned because a plain char may be negative and would never reach 0x80.
      for (unsigned char ch : channel.m_strName) bNonAsciiName |= ch >= 0x80;
    }
  }
  EXPECT_GE(formats.size(), 6u);
  EXPECT_TRUE(bNonAsciiName);
  // Ordered by group number, not by insertion; no group of another type, none with code "0".
  // Every folder but the untidy group's is listed.
  const std::vector<std::string> codes = CatalogueCodes(data.Path() / "KXMODEL.db");
  EXPECT_EQ(codes, (std::vector<std::string>{"FR02", "FR01", "FR03"}));
  std::set<std::string> listed(codes.begin(), codes.end());
  // The untidy group has a folder but no row in the catalogue, so it is added before the two sets
  // are compared.
  listed.insert(kUntidyGroup);
  EXPECT_EQ(listed, groups);
}

// The untidy recordings are as untidy as they claim, and read as the tidy ones do.
TEST(SampleData, TheUntidyGroupHoldsEachUntidyForm) {
  CTempFolder data;
  std::vector<std::string> written;
  std::string strError;
  ASSERT_TRUE(WriteSampleSet(data.Path(), data.Path() / "KXMODEL.db", written, strError)) << strError;
  const fs::path group = data.Path() / kUntidyGroup;
  const struct {
    const char* szFile;   // the file whose text shows the untidiness
    std::string strText;  // a piece of that text
    size_t nMissing;      // values missing in the recording
  } kCases[] = {
      {"FR04_20260401_080000_NEGSTAMP.dat", "\r\n2,-500,", 0},
      {"FR04_20260401_090000_SHORTLINES.cfg", "\r\n1,保护启动 Start\r\n", 0},
      {"FR04_20260401_100000_LOOSE.cff", "\r\n---file   type:hdr---\r\n", 0},
      {"FR04_19940401_110000_MISSING1991.dat", ",999999,", 11},
      {"FR04_20260401_120000_MISSING1999.dat", std::string("\0\x80", 2), 11},
      {"FR04_20260401_130000_MISSING2013.dat", ",99999,", 12},
  };
  for (const auto& c : kCases) {
    // Names the file in each failure message of this round.
    SCOPED_TRACE(c.szFile);
    // Binary, so that line ends stay "\r\n" on every platform, as the pieces looked for contain
    // them.
    std::ifstream in(group / c.szFile, std::ios::binary);
    const std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A std::string search goes past zero bytes, which the piece of the MISSING1999 case contains.
    EXPECT_NE(strText.find(c.strText), std::string::npos);
    fs::path recording = group / c.szFile;
    // The reader is given the configuration, so a case that looks at a .dat loads the .cfg of the
    // same stem; the .cfg and .cff cases load the file itself.
    if (recording.extension() == ".dat") recording.replace_extension(".cfg");
    CComtradeRecording rec;
    ASSERT_TRUE(LoadComtradeFile(recording, "UTF-8", rec, strError)) << strError;
    // The reader gives a missing value as NaN. They are counted over all analogue channels
    // together, so the marker found in the file's text must also have been understood.
    size_t nMissing = 0;
    for (const auto& values : rec.m_analogValues)
      nMissing += std::count_if(values.begin(), values.end(), [](double d) { return std::isnan(d); });
    EXPECT_EQ(nMissing, c.nMissing);
    EXPECT_GT(rec.m_nSamples, 100u);
    // The times come from the sampling rates, even where the stamps are odd, as the -500 in the
    // NEGSTAMP case.
    EXPECT_FALSE(rec.m_config.TimeFromStamps());
  }
}

// The second run meets the folders and database of the first. Had its rows been added to the old
// ones, the catalogue would list six codes instead of three.
TEST(SampleData, WritingTwiceLeavesOneSetOfGroups) {
  CTempFolder data;
  std::vector<std::string> written;
  std::string strError;
  ASSERT_TRUE(WriteSampleSet(data.Path(), data.Path() / "KXMODEL.db", written, strError)) << strError;
  ASSERT_TRUE(WriteSampleSet(data.Path(), data.Path() / "KXMODEL.db", written, strError)) << strError;
  EXPECT_EQ(CatalogueCodes(data.Path() / "KXMODEL.db").size(), 3u);
}

}  // namespace
