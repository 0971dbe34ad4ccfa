// The viewer's details request "getRecordInfo" over every recording the tests have: the reader's
// fixtures (the untidy ones included), the sample set and the known recordings.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "support/temp_root.h"
#include "tests/frserver/server_fixture.h"
#include "tests/recordings/known_recordings.h"
#include "standins/comtrade/comtrade_reader.h"
#include "standins/samplegen/sample_set.h"

namespace fs = std::filesystem;

namespace {

// Every recording below one data folder, each group a fixture set of its own.
class RecordInfo : public ::testing::Test {
 protected:
  // Runs once for the suite, since copying and writing all the recordings for each test would be
  // slow. The data must be in place before the server is made. A failed ASSERT leaves this
  // function early with s_pServer still null, which the deletes in TearDownTestSuite accept.
  static void SetUpTestSuite() {
    s_pData = new CTempFolder();
    const fs::path root = s_pData->Path();
    for (const char* pszSet : {FR_READER_DATA, FR_UNTIDY_DATA}) {
      // Going through std::string compares the texts; comparing the two char pointers would only
      // compare addresses.
      const fs::path group = root / (pszSet == std::string(FR_READER_DATA) ? "READER" : "UNTIDY");
      fs::create_directory(group);
      for (const auto& entry : fs::directory_iterator(pszSet)) {
        // Only the files directly in the fixture folder are copied, so each group is one flat
        // folder.
        if (entry.is_regular_file()) fs::copy_file(entry.path(), group / entry.path().filename());
      }
    }
    std::vector<std::string> written;
    std::string strError;
    // The database lies in the root beside the group folders, so a walk over the root meets a file
    // as well.
    ASSERT_TRUE(WriteSampleSet(root, root / "KXMODEL.db", written, strError)) << strError;
    ASSERT_TRUE(WriteKnownRecordings(root / "KNOWN", written, strError)) << strError;
    CServerSettings settings;
    settings.m_strFileEncoding = "GBK";  // as the untidy names expect
    s_pServer = new CRunningServer(root, settings);
  }
  // The server goes first: its destructor stops and joins the thread that serves the folder, and
  // only then may the folder be deleted.
  static void TearDownTestSuite() {
    delete s_pServer;
    delete s_pData;
    s_pServer = nullptr;
    s_pData = nullptr;
  }

  // The body is the one getChannelInfo is sent, so the two answers for a recording can be compared
  // directly.
  static CPosted Details(const std::string& strGroup, const std::string& strFile) {
    return s_pServer->Post("getRecordInfo", ChannelInfoRequest(strGroup, strFile));
  }

  // Owned by the suite: made in SetUpTestSuite, deleted in TearDownTestSuite and shared by the
  // tests between, which therefore must not change the folder.
  static CTempFolder* s_pData;
  static CRunningServer* s_pServer;
};

CTempFolder* RecordInfo::s_pData = nullptr;
CRunningServer* RecordInfo::s_pServer = nullptr;

// Takes both forms of a list: [{"name":"VA"}] and ["VA"] each give {"VA"}.
std::vector<std::string> Names(const Json::Value& list) {
  std::vector<std::string> names;
  for (const Json::Value& element : list)
    names.push_back(element.isObject() ? element["name"].asString() : element.asString());
  return names;
}

// A time as written, in the channel list's form: six fraction digits, finer ones cut.
std::string InMicroseconds(std::string strTime) {
  // 19 characters are a date and time without a fraction, as in "2026-04-01 12:00:00"; the point
  // has to be there before zeros are added.
  if (strTime.size() == 19) strTime += '.';
  // 26 is 19 characters, the point and six digits. A longer text is cut without rounding
  // (".123456789" becomes ".123456"), a shorter one is filled with zeros (".900" becomes
  // ".900000").
  strTime.resize(26, '0');
  return strTime;
}

// The stamps again from "first" and the runs: kMissingStamp where a run is null.
std::vector<int64_t> StampsFromRuns(const Json::Value& stamps) {
  // A run is [step, count]: the step is added count times, giving one stamp each time. First 100
  // with runs [25,99], [100,50], [25,100] gives 1 + 99 + 50 + 100 = 250 stamps, which pass 2575
  // and 7575 and end at 10075.
  std::vector<int64_t> out;
  out.push_back(stamps["first"].isNull() ? kMissingStamp : stamps["first"].asInt64());
  int64_t nLast = out.back();
  for (const Json::Value& run : stamps["runs"]) {
    for (int64_t k = 0; k < run[1].asInt64(); ++k) {
      if (run[0].isNull()) {
        // nLast stays as it was, so the step after a gap counts from the last stamp that could be
        // read. First 0 with runs [100,1], [null,1] gives 0, 100, missing.
        out.push_back(kMissingStamp);
      } else {
        nLast += run[0].asInt64();
        out.push_back(nLast);
      }
    }
  }
  return out;
}

// What the reader makes of the file, beside what the details say.
void ExpectAsTheReaderSees(const fs::path& path, const Json::Value& details) {
  // The encoding must be the one the server was given in SetUpTestSuite, or names and units
  // outside ASCII would differ for that reason alone.
  const CComtradeRecording recording = ReadRecording(path, "GBK");
  const CComtradeConfig& config = recording.m_config;
  const std::string strWhere = path.filename().string();
  EXPECT_EQ(details["station"].asString(), config.m_strStation) << strWhere;
  EXPECT_EQ(details["revision"].asInt(), static_cast<int>(config.m_revision)) << strWhere;
  // The sizes are asserted before the elements are compared. A failing ASSERT leaves only this
  // helper; the calling test goes on with the next recording.
  ASSERT_EQ(details["rates"].size(), config.m_rates.size()) << strWhere;
  for (Json::ArrayIndex i = 0; i < config.m_rates.size(); ++i) {
    // Compared exactly, not within a tolerance: a rate has to survive being written as JSON text
    // and read back.
    EXPECT_EQ(details["rates"][i]["rate"].asDouble(), config.m_rates[i].m_dRate) << strWhere;
    EXPECT_EQ(details["rates"][i]["lastSample"].asInt64(), config.m_rates[i].m_nEndSample) << strWhere;
  }
  ASSERT_EQ(details["aiList"].size(), config.m_analogs.size()) << strWhere;
  for (Json::ArrayIndex i = 0; i < config.m_analogs.size(); ++i) {
    const Json::Value& ai = details["aiList"][i];
    EXPECT_EQ(ai["unit"].asString(), config.m_analogs[i].m_strUnit) << strWhere << " " << i;
    EXPECT_EQ(ai["phase"].asString(), config.m_analogs[i].m_strPhase) << strWhere << " " << i;
    EXPECT_EQ(ai["ps"].asString(), std::string(1, config.m_analogs[i].m_chPS)) << strWhere << " " << i;
  }
  // The stamps are null exactly when the recording's times do not come from its stamps, as when
  // sampling rates give them.
  const bool bStamps = !details["stamps"].isNull();
  EXPECT_EQ(bStamps, config.TimeFromStamps()) << strWhere;
  // Without samples there is nothing to compare: StampsFromRuns returns at least one element, for
  // "first", and would never equal an empty list.
  if (bStamps && recording.m_nSamples > 0) {
    EXPECT_EQ(StampsFromRuns(details["stamps"]), recording.m_timeStamps) << strWhere << ": " << details["stamps"];
  }
}

// Each answer is that of the channel list when that fails; else it agrees with the channel list
// and with the reader.
TEST_F(RecordInfo, EveryFixtureAnswersAsItsChannelListDoes) {
  size_t nReadable = 0, nFailing = 0;
  for (const auto& group : fs::directory_iterator(s_pData->Path())) {
    // Passes over the model database, which lies beside the group folders.
    if (!group.is_directory()) continue;
    const std::string strGroup = group.path().filename().string();
    for (const auto& file : fs::directory_iterator(group.path())) {
      const std::string strFile = file.path().filename().string();
      if (!IsRecordingName(strFile)) continue;
      // Both requests are sent for the same recording, and the channel list's answer serves as the
      // expected one.
      const CPosted channels = s_pServer->Post("getChannelInfo", ChannelInfoRequest(strGroup, strFile));
      const CPosted details = Details(strGroup, strFile);
      const std::string strWhere = strGroup + "/" + strFile;
      ASSERT_EQ(details.nHttpStatus, channels.nHttpStatus) << strWhere << ": " << details.strBody;
      // When the channel list fails, the details must give the same body, character for character.
      // There is then nothing to hold against the reader, so the rest is skipped.
      if (channels.Result() != 200) {
        EXPECT_EQ(details.strBody, channels.strBody) << strWhere;
        ++nFailing;
        continue;
      }
      ++nReadable;
      const Json::Value& d = details.root;
      EXPECT_EQ(Names(d["aiList"]), Names(channels.root["aiList"])) << strWhere;
      EXPECT_EQ(Names(d["diList"]), Names(channels.root["diList"])) << strWhere;
      // Json::Value's == compares the type along with the value, so a count given as text in one
      // answer and as a number in the other would fail.
      EXPECT_EQ(d["samp_count"], channels.root["samp_count"]) << strWhere;
      EXPECT_EQ(InMicroseconds(d["startTime"].asString()), channels.root["startTime"].asString()) << strWhere;
      // Only the kind of value is checked here, as the offset may be null; the tests below check
      // exact offsets.
      EXPECT_TRUE(d["triggerOffset"].isDouble() || d["triggerOffset"].isIntegral() || d["triggerOffset"].isNull())
          << strWhere;
      ExpectAsTheReaderSees(file.path(), d);
    }
  }
  // Without these minimums the test would pass with nothing checked if the folders were empty or
  // every recording failed.
  EXPECT_GE(nReadable, 40u);
  EXPECT_GE(nFailing, 3u);
}

// One recording to ask for and the part of its details that is known beforehand.
struct CKnownDetails {
  const char* pszGroup;
  const char* pszFile;
  const char* pszJson;  // members that must be exactly so
};

// The numbers of a row belong together. In the first, the trigger at .173456789 less the start at
// .123456789 is the offset 0.05, and lastSample counts from the start of the recording, so the
// last one, 781, is samp_count. In the second, a time multiplier of 10 makes the stamp unit 10
// microseconds, 1e-05 s.
const CKnownDetails kKnown[] = {
    {"KNOWN", "KNOWN_3RATE_60HZ.cfg",
     R"({"station":"Lakeside 345kV","device":"DFR-7","revision":2013,"lineFrequency":60,"timeMultiplier":1,
         "startTime":"2026-04-01 12:00:00.123456789","triggerTime":"2026-04-01 12:00:00.173456789",
         "triggerOffset":0.05,"samp_count":781,"stamps":null,
         "rates":[{"rate":1200,"lastSample":121},{"rate":4800,"lastSample":601},{"rate":600,"lastSample":781}],
         "aiList":[{"name":"VA","unit":"kV","phase":"A","circuit":"Bus 1","a":1,"b":0,"skew":0,"primary":345000,
                    "secondary":115,"ps":"P"},
                   {"name":"IA","unit":"A","phase":"A","circuit":"Feeder 2","a":1,"b":0,"skew":0,"primary":2000,
                    "secondary":5,"ps":"P"},
                   {"name":"IN","unit":"A","phase":"N","circuit":"Feeder 2","a":0.5,"b":0.25,"skew":0,"primary":2000,
                    "secondary":5,"ps":"S"}],
         "diList":[{"name":"TRIP","phase":"A","circuit":"Feeder 2","normal":0},
                   {"name":"CB_52A","phase":"A","circuit":"Feeder 2","normal":1}]})"},
    {"KNOWN", "KNOWN_STAMPS.cff",
     R"({"device":"DFR-7 SOE","lineFrequency":50,"timeMultiplier":10,"startTime":"2026-04-02 08:30:00.250000",
         "triggerTime":"2026-04-02 08:30:00.300000","triggerOffset":0.05,"samp_count":250,
         "rates":[{"rate":0,"lastSample":250}],"stamps":{"unit":1e-05,"first":100,"runs":[[25,99],[100,50],[25,100]]}})"},
    {"KNOWN", "KNOWN_100HZ.cfg",
     R"({"device":"SLOW-1","revision":1999,"lineFrequency":50,"triggerOffset":0.5,"samp_count":2000,
         "rates":[{"rate":100,"lastSample":2000}],"stamps":null})"},
    {"FR02", "FR02_20260310_141230_BCG.cfg",
     R"({"station":"Hillside 220kV","device":"FR02","revision":2013,"lineFrequency":50,"timeMultiplier":1,
         "startTime":"2026-03-10 14:12:30.250000","triggerTime":"2026-03-10 14:12:30.350000","triggerOffset":0.1,
         "samp_count":2200,"rates":[{"rate":5000,"lastSample":1500},{"rate":1000,"lastSample":2200}],"stamps":null})"},
    // Stamps without the first's: a time multiplier of 2.5 microseconds; the third stamp unreadable.
    {"UNTIDY", "stamps_only_unreadable_late.cfg",
     R"({"timeMultiplier":2.5,"stamps":{"unit":2.5e-06,"first":0,"runs":[[100,1],[null,1]]}})"},
    // Nine fraction digits as written; the channel list cuts them to six.
    {"UNTIDY", "start_nanoseconds.cfg",
     R"({"startTime":"2026-03-12 06:30:15.123456789","triggerTime":"2026-03-12 06:30:15.123456789","triggerOffset":0})"},
    // Lines that lack fields get the defaults; extra fields are not passed on.
    {"UNTIDY", "short_channel_lines.cfg",
     R"({"aiList":[{"name":"IA","unit":"A","phase":"A","circuit":"","a":0.5,"b":1,"skew":0,"primary":1,"secondary":1,
                    "ps":"P"},
                   {"name":"IB","unit":"A","phase":"B","circuit":"","a":2,"b":0,"skew":0,"primary":1,"secondary":1,
                    "ps":"S"}],
         "diList":[{"name":"Trip","phase":"","circuit":"","normal":0},{"name":"CB","phase":"A","circuit":"","normal":0},
                   {"name":"Alarm","phase":"","circuit":"","normal":1}]})"},
    // A factor that cannot be read is no factor.
    {"UNTIDY", "unreadable_factor.cfg", R"({"aiList":[{"name":"VA","a":null,"b":null},{"name":"VB","a":2}]})"},
};

// Every member of want is in got with the same value; objects are compared member by member.
void ExpectContains(const Json::Value& got, const Json::Value& want, const std::string& strWhere) {
  if (!want.isObject() && !want.isArray()) {
    // Json::Value's == tells an integer from a real, so the table's 1 would not equal an answered
    // 1.0. As doubles they are equal.
    if (want.isNumeric() && got.isNumeric()) {
      EXPECT_EQ(got.asDouble(), want.asDouble()) << strWhere;
    } else {
      EXPECT_EQ(got, want) << strWhere;
    }
    return;
  }
  // An ASSERT here ends only this level of the recursion; the levels above go on with their other
  // members.
  ASSERT_EQ(got.type(), want.type()) << strWhere << ": " << got;
  // Arrays must have the same length, whereas an object in got may have members that want does not
  // name.
  if (want.isArray()) {
    ASSERT_EQ(got.size(), want.size()) << strWhere << ": " << got;
  }
  for (auto it = want.begin(); it != want.end(); ++it) {
    const std::string strKey = want.isArray() ? std::to_string(it.index()) : it.name();
    // The path grows with each level, so a failure reads like "KNOWN_100HZ.cfg.rates.0.rate". A
    // member that got lacks reads as null, so a null in want also accepts an absent member.
    ExpectContains(want.isArray() ? got[it.index()] : got[it.name()], *it, strWhere + "." + strKey);
  }
}

TEST_F(RecordInfo, RecordingsWithKnownDetailsGiveThem) {
  for (const CKnownDetails& known : kKnown) {
    const CPosted details = Details(known.pszGroup, known.pszFile);
    ASSERT_EQ(details.Result(), 200u) << known.pszFile << ": " << details.strBody;
    Json::Value want;
    // Keeps a mistake in the table's own JSON from looking like a wrong answer of the server.
    ASSERT_TRUE(Json::Reader().parse(known.pszJson, want)) << known.pszFile;
    ExpectContains(details.root, want, known.pszFile);
  }
}

// What the file leaves out or gives unreadably is null: line frequency, trigger time and offset.
TEST_F(RecordInfo, UnreadableSpareFieldsAreNullAndTimesCountAcrossMidnight) {
  // A folder and server of its own keep these files out of the shared data. The server is declared
  // after the folder and so is destroyed before it.
  CTempFolder data;
  // The lines both recordings share: station and device, the channel counts, and one analogue
  // channel. Each adds its line frequency, rates, start and trigger times, format and multiplier.
  const char kHead[] = "S,D,1999\n1,1A,0D\n1,UA,A,,kV,1,0,0,-9,9,1,1,P\n";
  // "fifty" stands where the line frequency belongs and "never,never" where the trigger time
  // belongs; the rest is well formed.
  ASSERT_TRUE(data.Write("G/garbled.cfg", std::string(kHead) + "fifty\n1\n1000,2\n01/02/2026,03:04:05.000000\n"
                                                               "never,never\nASCII\n1\n"));
  ASSERT_TRUE(data.Write("G/garbled.dat", "1,0,1\n2,1000,2\n"));
  // The trigger is 0.2 s after the start but on another day, month and year, so a difference of
  // the times of day alone would be negative.
  ASSERT_TRUE(data.Write("G/midnight.cfg", std::string(kHead) + "50\n1\n1000,2\n31/12/2025,23:59:59.900\n"
                                                                "01/01/2026,00:00:00.100\nASCII\n1\n"));
  ASSERT_TRUE(data.Write("G/midnight.dat", "1,0,1\n2,1000,2\n"));
  CRunningServer server(data.Path());
  const CPosted garbled = server.Post("getRecordInfo", ChannelInfoRequest("G", "garbled.cfg"));
  // The fields that cannot be read must not make the whole request fail.
  ASSERT_EQ(garbled.Result(), 200u) << garbled.strBody;
  EXPECT_TRUE(garbled.root["lineFrequency"].isNull()) << garbled.strBody;
  EXPECT_TRUE(garbled.root["triggerTime"].isNull()) << garbled.strBody;
  EXPECT_TRUE(garbled.root["triggerOffset"].isNull()) << garbled.strBody;
  const CPosted midnight = server.Post("getRecordInfo", ChannelInfoRequest("G", "midnight.cfg"));
  ASSERT_EQ(midnight.Result(), 200u) << midnight.strBody;
  // The three fraction digits come back as the file gives them, not filled up to six.
  EXPECT_EQ(midnight.root["startTime"].asString(), "2025-12-31 23:59:59.900");
  // An exact comparison: subtracting two times held as double seconds since 1970 would not give
  // exactly 0.2.
  EXPECT_EQ(midnight.root["triggerOffset"].asDouble(), 0.2) << midnight.strBody;
}

TEST_F(RecordInfo, UnknownOrUnsafeNamesGetTheChannelListsAnswer) {
  // In order: an unknown group, an unknown file, the parent folder as group, a path in the file
  // name that leads to an existing recording, no file name, a number as file name, and a body that
  // is not JSON.
  const std::string kBodies[] = {
      ChannelInfoRequest("NOPE", "a.cfg"),
      ChannelInfoRequest("KNOWN", "nope.cfg"),
      ChannelInfoRequest("..", "a.cfg"),
      ChannelInfoRequest("KNOWN", "../KNOWN/KNOWN_100HZ.cfg"),
      "{\"groupName\":\"KNOWN\"}",
      "{\"fileName\":7,\"groupName\":\"KNOWN\"}",
      "not json",
  };
  for (const std::string& strBody : kBodies) {
    const CPosted channels = s_pServer->Post("getChannelInfo", strBody);
    const CPosted details = s_pServer->Post("getRecordInfo", strBody);
    // Makes sure the case really is a refusal; otherwise two successful answers would be compared.
    EXPECT_NE(channels.Result(), 200u) << strBody;
    EXPECT_EQ(details.nHttpStatus, channels.nHttpStatus) << strBody;
    EXPECT_EQ(details.strBody, channels.strBody) << strBody;
  }
}

}  // namespace
