// frserver's index in this process: the same lists as the folder gives, the search across groups,
// new recordings as they arrive (none half-written), removals, a renamed folder, bounded waits.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "support/compact_json.h"
#include "standins/samplegen/sample_set.h"
#include "standins/samplegen/tiny_recordings.h"
#include "tests/frserver/index_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> GroupsOf(const fs::path& dataDir) {
  std::vector<std::string> groups;
  for (const auto& entry : fs::directory_iterator(dataDir)) {
    if (entry.is_directory()) groups.push_back(entry.path().filename().string());
  }
  return groups;
}

std::string FindBody(const Json::Value& members) { return CompactJson(members); }

// Every page of a search, following "next"; the pages' count in nPages.
std::vector<Json::Value> FindAll(const CIndexedServer& server, Json::Value request, int& nPages) {
  std::vector<Json::Value> rows;
  // The request is the function's own copy, so "after" can be written into it without touching the
  // caller's. The cap of 100 ends the loop even if a "next" keeps coming; the rows so far are then
  // returned with nPages at 100.
  for (nPages = 0; nPages < 100; ++nPages) {
    const CPosted posted = server.Post("findRecordings", FindBody(request));
    EXPECT_EQ(posted.Result(), 200u) << posted.strBody;
    for (const Json::Value& row : posted.root["recordings"]) rows.push_back(row);
    // The last page has no "next" and leaves before the loop counts it, so the comma expression
    // adds it first: for 2,530 rows at 1,000 a page, nPages runs 0, 1, 2 and is given back as 3.
    if (!posted.root["next"].isString()) return ++nPages, rows;
    request["after"] = posted.root["next"];
  }
  return rows;
}

}  // namespace

TEST(FrServerIndex, ListsTheSameNamesInTheSameOrderAsTheFolder) {
  CTempFolder data;
  std::vector<std::string> written;
  std::string strError;
  ASSERT_TRUE(WriteSampleSet(data.Path(), "", written, strError)) << strError;
  fs::create_directory(data.Path() / "UNTIDY");
  for (const auto& entry : fs::directory_iterator(FR_UNTIDY_DATA)) {
    fs::copy(entry.path(), data.Path() / "UNTIDY" / entry.path().filename());
  }
  // A name that is not UTF-8, a configuration without data, a stem in two letter cases.
  fs::create_directory(data.Path() / "BYTES");
  const fs::path bytes = data.Path() / "BYTES";
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.cfg", bytes / "caf\xe9_1.cfg");
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.dat", bytes / "caf\xe9_1.dat");
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.cfg", bytes / "lonely.cfg");
  // Both spellings have twice.dat as their data, found without regard to letter case. In byte
  // order "T" is 54 hex, "c" is 63 and "t" is 74, so Twice.cfg is the first of the two and also
  // comes ahead of the caf name.
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.cfg", bytes / "Twice.cfg");
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.cfg", bytes / "twice.CFG");
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.dat", bytes / "twice.dat");
  CIndexedServer server(data.Path(), data.Path() / ".." / (data.Path().filename().string() + ".sqlite"));
  ASSERT_TRUE(server.Usable());
  for (const std::string& strGroup : GroupsOf(data.Path())) {
    const CPosted posted = server.Post("getFileName_list", FileListRequest(strGroup));
    EXPECT_EQ(posted.strBody, FolderListAnswer(data.Path(), strGroup)) << strGroup;
    // Two empty lists would be equal too, so a group without names has to fail here.
    EXPECT_GT(posted.root["fileName_list"].size(), 0u) << strGroup;
  }
  const CPosted bytesList = server.Post("getFileName_list", FileListRequest("BYTES"));
  EXPECT_EQ(bytesList.root["fileName_list"][0].asString(), "Twice.cfg") << bytesList.strBody;
  // The search is in the raw body, where JSON doubles the backslash: the name shown is caf, one
  // backslash, xE9 and _1.cfg.
  EXPECT_NE(bytesList.strBody.find("\"caf\\\\xE9_1.cfg\""), std::string::npos) << bytesList.strBody;
  // The shown name is served, and the times list lies alongside.
  const CPosted info = server.Post("getChannelInfo", ChannelInfoRequest("BYTES", "caf\\xe9_1.cfg"));
  EXPECT_EQ(info.Result(), 200u) << info.strBody;
  const CPosted withTimes = server.Post("getFileName_list", "{\"groupName\":\"FR01\",\"withTimes\":true}");
  ASSERT_EQ(withTimes.root["startTime_list"].size(), withTimes.root["fileName_list"].size());
  EXPECT_EQ(withTimes.root["startTime_list"][0].asString(), "2026-03-14 09:26:53.589793") << withTimes.strBody;
  fs::remove(data.Path() / ".." / (data.Path().filename().string() + ".sqlite"));
}

// The number ranges of the two groups do not meet, 0 to 2499 and 5000 to 5029, so the newest rows
// come from OTHER and the order has to hold across the groups, not within one.
TEST(FrServerIndex, FindsAcrossGroupsNewestFirstInBoundedPages) {
  CTempFolder data, state;
  std::string strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "MANY", "MANY", 0, 2500, strError)) << strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "OTHER", "OTH", 5000, 30, strError)) << strError;
  CIndexedServer server(data.Path(), state.Path() / "index.sqlite");
  ASSERT_TRUE(server.Usable());
  Json::Value request;
  request["limit"] = 1000;
  int nPages = 0;
  const std::vector<Json::Value> rows = FindAll(server, request, nPages);
  ASSERT_EQ(rows.size(), 2530u);
  EXPECT_EQ(nPages, 3);
  std::set<std::string> keys;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A row given again by a later page would add no key, leaving the set smaller than the rows.
    // The group is part of the key because a file name is unique only within its folder.
    keys.insert(rows[i]["group"].asString() + "/" + rows[i]["fileName"].asString());
    if (i > 0) {
      // The times are compared as text, which works because they run from the year down to the
      // fraction in fixed widths. Strictly greater also means that no two neighbours may share a
      // time.
      EXPECT_GT(rows[i - 1]["startTime"].asString(), rows[i]["startTime"].asString()) << i;
    }
  }
  EXPECT_EQ(keys.size(), rows.size());
  EXPECT_EQ(rows[0]["fileName"].asString(), TinyRecordingName("OTH", 5029));
  EXPECT_EQ(rows[0]["station"].asString(), "Station 9");
  EXPECT_EQ(rows[0]["samples"].asInt(), 4);
  EXPECT_EQ(rows[0]["analogs"].asInt(), 1);
  EXPECT_EQ(rows[0]["digitals"].asInt(), 1);
  EXPECT_EQ(rows[0]["revision"].asInt(), 1999);
  EXPECT_DOUBLE_EQ(rows[0]["span"].asDouble(), 0.004);

  // The counts fit one recording a minute from 2020-01-01 00:00: numbers 10 to 19 lie between
  // 00:10 and 00:19:59, and a bare date as "to" takes in the whole day, 1,440 minutes. Text
  // matches in either letter case; station 3 goes with numbers ending in 3, 250 in MANY and 3 in
  // OTHER. A group that does not exist adds no rows and is no error. "%" must count as itself: as
  // a wildcard, "100%" would find whatever has 100 in it.
  const struct {
    const char* szBody;
    size_t nExpected;
  } kSearches[] = {
      {"{\"text\":\"STATION 3\",\"limit\":1000}", 253},
      {"{\"text\":\"device 6\",\"groups\":[\"OTHER\"]}", 4},
      {"{\"from\":\"2020-01-01 00:10\",\"to\":\"2020-01-01 00:19:59\"}", 10},
      {"{\"from\":\"2020-01-01\",\"to\":\"2020-01-01\",\"limit\":1000}", 1440},
      {"{\"groups\":[\"OTHER\",\"NONE\"]}", 30},
      {"{\"text\":\"_4999.cfg\"}", 0},
      {"{\"text\":\"100%\"}", 0},
  };
  for (const auto& search : kSearches) {
    Json::Value body;
    Json::Reader().parse(search.szBody, body);
    EXPECT_EQ(FindAll(server, body, nPages).size(), search.nExpected) << search.szBody;
  }
  for (const char* szBad :
       {"{\"limit\":0}", "{\"limit\":1001}", "{\"limit\":\"9\"}", "{\"after\":\"zz\"}", "{\"after\":\"1.4g.00\"}",
        "{\"from\":\"2020-13-01\"}", "{\"to\":\"yesterday\"}", "{\"groups\":\"MANY\"}", "{\"text\":7}"}) {
    const CPosted posted = server.Post("findRecordings", szBad);
    EXPECT_EQ(posted.Result(), 400u) << szBad << " " << posted.strBody;
  }
}

TEST(FrServerIndex, ThousandArrivalsAreSeenAndAHalfWrittenOneWaitsForItsData) {
  CTempFolder data, state;
  std::string strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "G", 0, 10, strError)) << strError;
  CIndexedServer server(data.Path(), state.Path() / "index.sqlite", 1.0);
  ASSERT_TRUE(server.Usable());
  // The position is taken before the new files are written, so that arrivals ahead of the first
  // wait still count as changes since then.
  int64_t nSince = server.Since("G");
  // Its configuration only, as a recorder that has not yet written the data.
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.cfg", data.Path() / "G" / "half.cfg");
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "G", 100, 1000, strError)) << strError;
  std::set<std::string> wanted;
  for (size_t n = 100; n < 1100; ++n) wanted.insert(TinyRecordingName("G", n));
  const std::set<std::string> seen = server.AwaitChanges("G", nSince, wanted);
  // std::includes needs both ranges sorted, which std::set gives. It lets seen hold further names,
  // so the absence of half.cfg is checked apart.
  EXPECT_TRUE(std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end())) << seen.size();
  EXPECT_FALSE(seen.count("half.cfg"));
  const CPosted listed = server.Post("getFileName_list", FileListRequest("G"));
  EXPECT_EQ(listed.root["fileName_list"].size(), 1010u);
  EXPECT_EQ(listed.strBody.find("half.cfg"), std::string::npos);
  fs::copy_file(fs::path(FR_READER_DATA) / "rev1991_ascii.dat", data.Path() / "G" / "half.dat");
  // The .cfg has not changed since it was copied; the arrival of its .dat must be enough to have
  // it reported.
  EXPECT_TRUE(server.AwaitChanges("G", nSince, {"half.cfg"}).count("half.cfg"));
  EXPECT_EQ(server.Post("getFileName_list", FileListRequest("G")).root["fileName_list"].size(), 1011u);
}

TEST(FrServerIndex, RemovalsAndARenamedFolderAreSeen) {
  CTempFolder data, state;
  std::string strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "G", 0, 5, strError)) << strError;
  CIndexedServer server(data.Path(), state.Path() / "index.sqlite");
  ASSERT_TRUE(server.Usable());
  int64_t nSince = server.Since("G");
  const std::string strGone = TinyRecordingName("G", 2);
  fs::remove(data.Path() / "G" / strGone);
  fs::remove(data.Path() / "G" / fs::path(strGone).replace_extension(".dat"));
  EXPECT_TRUE(server.AwaitChanges("G", nSince, {strGone}, true).count(strGone));
  EXPECT_EQ(server.Post("getFileName_list", FileListRequest("G")).strBody, FolderListAnswer(data.Path(), "G"));
  EXPECT_EQ(server.Post("getChannelInfo", ChannelInfoRequest("G", strGone)).Result(), 404u);

  fs::rename(data.Path() / "G", data.Path() / "H");
  const std::string strKept = TinyRecordingName("G", 4);
  // The position taken for G is used on for H, where a recording that merely moved with its folder
  // must be reported as a change.
  EXPECT_TRUE(server.AwaitChanges("H", nSince, {strKept}).count(strKept));
  // Asking for the list of a vanished group gives 404, whereas the search below takes the same
  // name as a filter and answers 200 with no rows.
  EXPECT_EQ(server.Post("getFileName_list", FileListRequest("G")).Result(), 404u);
  EXPECT_EQ(server.Post("getFileName_list", FileListRequest("H")).strBody, FolderListAnswer(data.Path(), "H"));
  int nPages = 0;
  Json::Value inOld;
  inOld["groups"].append("G");
  EXPECT_EQ(FindAll(server, inOld, nPages).size(), 0u);
  Json::Value inNew;
  inNew["groups"].append("H");
  EXPECT_EQ(FindAll(server, inNew, nPages).size(), 4u);
}

TEST(FrServerIndex, WaitsAreBoundedInTimeAndCount) {
  CTempFolder data, state;
  std::string strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "G", 0, 3, strError)) << strError;
  CIndexedServer server(data.Path(), state.Path() / "index.sqlite", 0, 2);
  ASSERT_TRUE(server.Usable());
  const int64_t nSince = server.Since("G");
  const std::string strWait = "{\"groupName\":\"G\",\"since\":" + std::to_string(nSince) + ",\"timeout\":30}";
  // Both places taken: the next one is answered at once and told when to ask again.
  ASSERT_TRUE(server.Index().EnterWait());
  ASSERT_TRUE(server.Index().EnterWait());
  const CPosted refused = server.Post("waitRecordings", strWait);
  EXPECT_EQ(refused.Result(), 200u) << refused.strBody;
  EXPECT_EQ(refused.root["retryAfter"].asInt(), 5) << refused.strBody;
  // Two calls for the two EnterWait above; otherwise the requests below would meet an index whose
  // places are still taken.
  server.Index().LeaveWait();
  server.Index().LeaveWait();
  // A timeout of 30 was accepted above and 31 is refused here. A group name with a path in it
  // counts as malformed and gets 400, unlike NONE below, which is well formed but unknown and gets
  // 404.
  for (const char* szBad : {"{\"groupName\":\"G\",\"timeout\":31}", "{\"groupName\":\"G\",\"since\":-1}",
                            "{\"groupName\":\"G\",\"since\":\"1\"}", "{\"groupName\":\"../G\"}", "{}"}) {
    EXPECT_EQ(server.Post("waitRecordings", szBad).Result(), 400u) << szBad;
  }
  EXPECT_EQ(server.Post("waitRecordings", "{\"groupName\":\"NONE\"}").Result(), 404u);
  // A page that kept a "since" of an index since made anew is told to reload its list.
  const CPosted stale = server.Post("waitRecordings",
                                    "{\"groupName\":\"G\",\"since\":" + std::to_string(nSince + 1000000) + "}");
  EXPECT_TRUE(stale.root["reset"].asBool()) << stale.strBody;
}

namespace {

void CopyReaderFile(const char* szFrom, const fs::path& to) {
  fs::copy_file(fs::path(FR_READER_DATA) / szFrom, to, fs::copy_options::overwrite_existing);
}

// Moves a new recording into the group, its data first, and waits until the index has it: the
// events of whatever was done before it have then been taken.
bool AwaitMarker(const CIndexedServer& server, const fs::path& dataDir, const fs::path& staging, int64_t& nSince) {
  // The counter is static so that later calls in the same run get new names: a marker already in
  // the index could not show that newer events were taken. It starts far above the 2,000 filler
  // numbers.
  static size_t nMarker = 90000;
  std::string strError;
  if (!WriteTinyRecordings(staging, "MARK", nMarker, 1, strError)) return false;
  const std::string strName = TinyRecordingName("MARK", nMarker++);
  // The files are written outside the watched folder and renamed in, so they appear there
  // complete, and with .dat ahead of .cfg the configuration is not seen without its data.
  // fs::rename throws if the two folders are on different file systems.
  for (const char* szExt : {".dat", ".cfg"}) {
    const std::string strFile = fs::path(strName).replace_extension(szExt).string();
    fs::rename(staging / strFile, dataDir / "G" / strFile);
  }
  return server.AwaitChanges("G", nSince, {strName}).count(strName) > 0;
}

// The text search can match more than the one name, so the exact file name is picked out of the
// rows. The name goes into the JSON unescaped and must hold no quote or backslash. The result is
// -1 if there is no such row, which no file size equals.
int64_t IndexedSize(const CIndexedServer& server, const std::string& strName) {
  const CPosted found = server.Post("findRecordings", "{\"text\":\"" + strName + "\",\"groups\":[\"G\"]}");
  for (const Json::Value& row : found.root["recordings"]) {
    if (row["fileName"].asString() == strName) return row["size"].asInt64();
  }
  return -1;
}

}  // namespace

// The writer's work follows what changed: each change below, in a group of 2,000 recordings, is
// reconciled from the names its events carry, without listing the folder (the writer's count of
// listings stays), and the list is still the folder's. Where names cannot be trusted (a
// configuration that is a link, the folder replaced), the folder is listed again.
TEST(FrServerIndex, ChangesAreReconciledFromTheNamedFilesWithoutListingTheFolder) {
  CTempFolder data, state;
  std::string strError;
  constexpr size_t kFiller = 2000;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "G", 0, kFiller, strError)) << strError;
  fs::create_directory(data.Path() / "ELSE");
  CopyReaderFile("rev1991_ascii.cfg", data.Path() / "ELSE" / "elsewhere.cfg");
  CIndexedServer server(data.Path(), state.Path() / "index.sqlite");
  ASSERT_TRUE(server.Usable());
  const fs::path g = data.Path() / "G";
  int64_t nSince = server.Since("G");
  // kEither: events of the step before, taken after a listing that saw the step's marker
  // already, may still find a link and list the folder once more.
  enum EWork { kNamed, kListed, kEither };
  // The steps run in this order on one folder and build on each other. A.CFG uses the a.dat of the
  // step before; b.cff stands for its stem ahead of b.cfg, since "f" sorts before "g", until it is
  // removed; D.DAT is made from b.dat, which leaves b.cfg without data again. Moving or dropping a
  // step changes what the later ones test.
  const struct {
    const char* szCase;
    std::function<void()> change;
    EWork work;
  } kChanges[] = {
      {"a recording arrives",
       [&] { CopyReaderFile("rev1991_ascii.dat", g / "a.dat"), CopyReaderFile("rev1991_ascii.cfg", g / "a.cfg"); },
       kNamed},
      {"its stem in capitals comes first in byte order", [&] { CopyReaderFile("rev1991_ascii.cfg", g / "A.CFG"); },
       kNamed},
      {"and goes again", [&] { fs::remove(g / "A.CFG"); }, kNamed},
      {"a configuration without data", [&] { CopyReaderFile("rev1991_ascii.cfg", g / "b.cfg"); }, kNamed},
      {"a .cff of its stem has its data within", [&] { CopyReaderFile("rev2013_ascii.cff", g / "b.cff"); }, kNamed},
      {"the data of the .cfg comes: the first name in byte order stays",
       [&] { CopyReaderFile("rev1991_ascii.dat", g / "b.dat"); }, kNamed},
      {"the .cff goes: the .cfg stands for the stem", [&] { fs::remove(g / "b.cff"); }, kNamed},
      {"a recording renamed", [&] { fs::rename(g / "a.dat", g / "c.dat"), fs::rename(g / "a.cfg", g / "c.cfg"); },
       kNamed},
      {"a name that is not UTF-8",
       [&] {
         CopyReaderFile("rev1991_ascii.dat", g / "caf\xe9.dat"), CopyReaderFile("rev1991_ascii.cfg", g / "caf\xe9.cfg");
       },
       kNamed},
      {"data in other letter case",
       [&] { CopyReaderFile("rev1991_ascii.cfg", g / "d.cfg"), fs::rename(g / "b.dat", g / "D.DAT"); }, kNamed},
      {"a folder named like a configuration", [&] { fs::create_directory(g / "e.cfg"); }, kNamed},
      {"a recording removed", [&] { fs::remove(g / "caf\xe9.cfg"), fs::remove(g / "caf\xe9.dat"); }, kNamed},
      {"a changed recording", [&] { std::ofstream(g / "c.dat", std::ios::app) << "\n"; }, kNamed},
      {"a configuration that is a link out of the group",
       [&] { fs::create_symlink(data.Path() / "ELSE" / "elsewhere.cfg", g / "linked.cfg"); }, kListed},
      {"a link to a configuration of the group, listed once", [&] { fs::create_symlink(g / "c.cfg", g / "c2.cfg"); },
       kListed},
      {"one link goes, the other is still there", [&] { fs::remove(g / "linked.cfg"); }, kListed},
      {"the last link goes", [&] { fs::remove(g / "c2.cfg"); }, kEither},
      {"a recording arrives when no link is left", [&] { CopyReaderFile("rev2013_ascii.cff", g / "f.cff"); }, kNamed},
      {"the group's folder replaced by a copy",
       [&] {
         fs::copy(g, state.Path() / "G.new");
         // The old folder has to be out of the way first, as a rename onto a folder with files in
         // it fails. Afterwards G is a different folder under the same name, so names from events
         // of the old one cannot describe it.
         fs::rename(g, state.Path() / "G.old");
         fs::rename(state.Path() / "G.new", g);
       },
       kListed},
  };
  CRecordingIndex::CWriterCounts last = server.Index().WriterCounts();
  uint64_t nNamedFiles = 0;
  for (const auto& step : kChanges) {
    step.change();
    // Without the marker the list could be asked for before the writer has taken the change, and
    // the counts below could miss its work. The work for the marker itself falls into the same
    // counts.
    ASSERT_TRUE(AwaitMarker(server, data.Path(), state.Path(), nSince)) << step.szCase;
    EXPECT_EQ(server.Post("getFileName_list", FileListRequest("G")).strBody, FolderListAnswer(data.Path(), "G"))
        << step.szCase;
    const CRecordingIndex::CWriterCounts now = server.Index().WriterCounts();
    if (step.work == kListed) {
      EXPECT_GT(now.nFolderListings, last.nFolderListings) << step.szCase;
    }
    if (step.work == kNamed) {
      EXPECT_EQ(now.nFolderListings, last.nFolderListings) << step.szCase;
      nNamedFiles += now.nFilesLookedAt - last.nFilesLookedAt;
    }
    last = now;
  }
  // The size is that of both files together. One step added a single byte to c.dat, so a row kept
  // from before it would be one short.
  EXPECT_EQ(IndexedSize(server, "c.cfg"),
            static_cast<int64_t>(fs::file_size(g / "c.cfg") + fs::file_size(g / "c.dat")));
  // The named changes looked at a few files each, where one listing looks at all 4,000.
  EXPECT_GT(nNamedFiles, 0u);
  // The limit is 2,000 / 4 = 500 files for the fourteen named steps together, markers included, so
  // about 35 a step.
  EXPECT_LT(nNamedFiles, kFiller / 4);
}

// Recordings still settling are looked at again by themselves: written in place, or a
// configuration whose data comes later, each is listed once settled, and the folder is not listed.
TEST(FrServerIndex, RecordingsStillSettlingAreLookedAtAgainWithoutListingTheFolder) {
  CTempFolder data, state;
  std::string strError;
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "G", 0, 500, strError)) << strError;
  CIndexedServer server(data.Path(), state.Path() / "index.sqlite", 1.0);
  ASSERT_TRUE(server.Usable());
  int64_t nSince = server.Since("G");
  const CRecordingIndex::CWriterCounts before = server.Index().WriterCounts();
  CopyReaderFile("rev1991_ascii.cfg", data.Path() / "G" / "late.cfg");
  ASSERT_TRUE(WriteTinyRecordings(data.Path() / "G", "NEW", 7000, 1, strError)) << strError;
  const std::string strNew = TinyRecordingName("NEW", 7000);
  // The complete recording must get through while late.cfg still lacks its data, so an unfinished
  // one does not hold up the others.
  EXPECT_TRUE(server.AwaitChanges("G", nSince, {strNew}).count(strNew));
  CopyReaderFile("rev1991_ascii.dat", data.Path() / "G" / "late.dat");
  EXPECT_TRUE(server.AwaitChanges("G", nSince, {"late.cfg"}).count("late.cfg"));
  EXPECT_EQ(server.Post("getFileName_list", FileListRequest("G")).strBody, FolderListAnswer(data.Path(), "G"));
  const CRecordingIndex::CWriterCounts after = server.Index().WriterCounts();
  EXPECT_EQ(after.nFolderListings, before.nFolderListings);
  EXPECT_GT(after.nFilesLookedAt, before.nFilesLookedAt);
  // One listing of 500 recordings with two files each would look at 1,000 files, so a limit of 50
  // leaves room for repeated looks at the few new ones but not for a listing.
  EXPECT_LT(after.nFilesLookedAt - before.nFilesLookedAt, 50u);
}
