// lines.ini: a table of files and what the server keeps of each, and the line data served with
// a recording's details, read again when the file changes.
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "tests/frserver/server_fixture.h"
#include "standins/frserver/line_data.h"

namespace {

struct CLineFileCase {
  const char* szWhat;
  const char* szText;
  std::vector<std::string> kept;      // GROUP/CIRCUIT of each end kept, in file order
  // Looked for within the message at the same position, so the number and order of the messages
  // are fixed while their text may have more around the piece.
  std::vector<std::string> problems;  // a piece of each problem, in order
};

// The second section ends its lines in CRLF, and its values must come out without the CR. The two
// ends name each other as remote, so neither gives a problem.
const char kGood[] =
    "; the two ends of the 60 km line\n"
    "[FR01/Line 1]\n"
    "Length_KM = 60\n"
    "r1=0.03\n"
    "  X1 =  0.3   # survey of 2019\n"
    "r0 = 0.1\n"
    "x0 = 1.0\n"
    "remote = FR02/Line 1\n"
    "name = North-South\n"
    "\n"
    "[FR02/Line 1]\r\n"
    "length_km=60\r\n"
    "r1=0.03\r\nx1=0.3\r\nr0=0.1\r\nx0=1\r\n"
    "remote=FR01/Line 1\r\n";

const CLineFileCase kLineFiles[] = {
    {"good: comments, blanks, any case, CRLF", kGood, {"FR01/Line 1", "FR02/Line 1"}, {}},
    {"missing keys",
     "[FR01/Line 1]\nlength_km=60\nr1=0.03\nx1=0.3\n[FR01/Line 2]\nlength_km=1\nr1=0\nx1=1\nr0=0\nx0=1\n",
     {"FR01/Line 2"},
     {"lines.ini:1: key \"r0\" is missing; section [FR01/Line 1] left out", "lines.ini:1: key \"x0\" is missing"}},
    {"bad numbers",
     "[FR01/A]\nlength_km=6O\nr1=0\nx1=1\nr0=0\nx0=1\n"
     "[FR01/B]\nlength_km=1\nr1=-0.1\nx1=1\nr0=0\nx0=1\n"
     "[FR01/C]\nlength_km=0\nr1=0\nx1=1\nr0=0\nx0=1\n"
     "[FR01/D]\nlength_km=1\nr1=0\nx1=inf\nr0=0\nx0=1\n"
     "[FR01/E]\nlength_km=1\nr1=0\nx1=1\nr0=0\nx0=1 2\n"
     "[FR01/F]\nlength_km=1\nr1=0\nx1=1\nr0=0\nx0=1\n",
     {"FR01/F"},
     {"lines.ini:2: key \"length_km\": \"6O\" is not a number; section [FR01/A] left out",
      "lines.ini:9: key \"r1\": \"-0.1\" must be 0 or more",
      "lines.ini:14: key \"length_km\": \"0\" must be more than 0", "lines.ini:22: key \"x1\": \"inf\" is not a number",
      "lines.ini:30: key \"x0\": \"1 2\" is not a number"}},
    {"unknown remote: the end is kept without it",
     "[FR01/Line 1]\nlength_km=60\nr1=0.03\nx1=0.3\nr0=0.1\nx0=1\nremote=FR09/Line 1\n"
     "[FR01/Line 2]\nlength_km=60\nr1=0.03\nx1=0.3\nr0=0.1\nx0=1\nremote=FR01/Line 2\n",
     {"FR01/Line 1", "FR01/Line 2"},
     {"lines.ini:1: key \"remote\": \"FR09/Line 1\" names no section; [FR01/Line 1] kept without a remote end",
      "lines.ini:8: key \"remote\": \"FR01/Line 2\" names this section"}},
    {"two sections for one circuit: both left out",
     "[FR01/Line 1]\nlength_km=60\nr1=0.03\nx1=0.3\nr0=0.1\nx0=1\n"
     "[FR01/Line 1]\nlength_km=61\nr1=0.03\nx1=0.3\nr0=0.1\nx0=1\n[FR01/Line 3]\nlength_km=1\nr1=0\nx1=1\nr0=0\nx0=1\n",
     {"FR01/Line 3"},
     {"lines.ini:1: section given twice (lines 1 and 7); section [FR01/Line 1] left out",
      "lines.ini:7: section given twice (lines 1 and 7)"}},
    {"malformed lines: a key given twice, no '=', no section, a bad header, an unknown key",
     "length_km=1\n[Line 1]\nx1=1\n[FR01/G]\nlength_km=1\nlength_km=2\nr1=0\nx1=1\nr0=0\nx0=1\n"
     "[FR01/H]\nlength_km=1\nr1 0\nr1=0\nx1=1\nr0=0\nx0=1\n[FR01/I]\nlength_km=1\nr1=0\nx1=1\nr0=0\nx0=1\nlenght=3\n",
     {"FR01/I"},
     {"lines.ini:1: a key outside any section", "lines.ini:2: section \"[Line 1]\" is not [GROUP/CIRCUIT]",
      "lines.ini:6: key \"length_km\" given twice", "lines.ini:13: \"r1 0\" is no key = value",
      "lines.ini:24: unknown key \"lenght\" ignored"}},
};

TEST(LineData, EachFileOfTheTableKeepsTheGoodSectionsAndNamesEachFault) {
  for (const CLineFileCase& c : kLineFiles) {
    std::vector<std::string> problems;
    const std::vector<CLineEnd> ends = ParseLineData(c.szText, "lines.ini", problems);
    std::vector<std::string> kept;
    for (const CLineEnd& end : ends) kept.push_back(end.m_strGroup + "/" + end.m_strCircuit);
    EXPECT_EQ(kept, c.kept) << c.szWhat;
    // A different count ends the test here, because the loop below uses the index of problems on
    // c.problems and could run past its end.
    ASSERT_EQ(problems.size(), c.problems.size()) << c.szWhat << ": " << ::testing::PrintToString(problems);
    for (size_t i = 0; i < problems.size(); ++i) {
      EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << c.szWhat << ": " << problems[i];
    }
  }
}

TEST(LineData, TheGoodFileGivesEveryValueAndTheRemoteEnd) {
  std::vector<std::string> problems;
  const std::vector<CLineEnd> ends = ParseLineData(kGood, "lines.ini", problems);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].m_strName, "North-South");
  EXPECT_EQ(ends[0].m_strRemote, "FR02/Line 1");
  // This value comes from a CRLF line, so a CR left at its end would make it differ.
  EXPECT_EQ(ends[1].m_strRemote, "FR01/Line 1");
  EXPECT_DOUBLE_EQ(ends[0].m_dLengthKm, 60);
  EXPECT_DOUBLE_EQ(ends[0].m_dR1, 0.03);
  // Read from the line with the key in capitals, blanks around it and a "#" comment after the
  // number.
  EXPECT_DOUBLE_EQ(ends[0].m_dX1, 0.3);
  EXPECT_DOUBLE_EQ(ends[0].m_dR0, 0.1);
  EXPECT_DOUBLE_EQ(ends[0].m_dX0, 1.0);
}

using LineDataServer = SampleServerTest;

// An A-G fault of the sample set, its channels of the circuit "Line 1".
const char kAgFault[] = "FR01_20260314_092653_AG.cfg";

TEST_F(LineDataServer, TheDetailsCarryTheLinesOfTheRecordingsCircuitsAndFollowTheFile) {
  // Posts a new request at each call, so the answer reflects the file as it is at that moment.
  const auto lines = [&] {
    const CPosted posted = s_pServer->Post("getRecordInfo", ChannelInfoRequest("FR01", kAgFault));
    EXPECT_EQ(posted.Result(), 200u) << posted.strBody;
    return posted.root["lines"];
  };
  // No file: an empty list, the page says there is no line data.
  EXPECT_TRUE(lines().isArray());
  // The size alone would not do, as a null value has size 0 too; hence the check for an array
  // before it.
  EXPECT_EQ(lines().size(), 0u);

  ASSERT_TRUE(s_pFolder->Write("lines.ini", kGood));
  Json::Value served = lines();
  ASSERT_EQ(served.size(), 1u) << served;
  EXPECT_EQ(served[0]["circuit"], "Line 1");
  EXPECT_EQ(served[0]["end"], "FR01/Line 1");
  EXPECT_EQ(served[0]["name"], "North-South");
  EXPECT_DOUBLE_EQ(served[0]["length_km"].asDouble(), 60);
  EXPECT_DOUBLE_EQ(served[0]["x1"].asDouble(), 0.3);
  EXPECT_DOUBLE_EQ(served[0]["r0"].asDouble(), 0.1);
  EXPECT_EQ(served[0]["remote"]["group"], "FR02");
  EXPECT_EQ(served[0]["remote"]["circuit"], "Line 1");

  // Changed: read again at the next request; a broken section is left out.
  ASSERT_TRUE(s_pFolder->Write("lines.ini", "[FR01/Line 1]\nlength_km=42.5\nr1=0.03\nx1=0.3\nr0=0.1\nx0=1.0\n"));
  served = lines();
  ASSERT_EQ(served.size(), 1u) << served;
  EXPECT_DOUBLE_EQ(served[0]["length_km"].asDouble(), 42.5);
  // The new text has no remote key, so the earlier remote must be gone and not carried over.
  EXPECT_TRUE(served[0]["remote"].isNull());
  ASSERT_TRUE(s_pFolder->Write("lines.ini", "[FR01/Line 1]\nlength_km=42.5\nr1=x\nx1=0.3\nr0=0.1\nx0=1.0\n"));
  // With r1=x the section is dropped, and the good values read before are not served in its place.
  EXPECT_EQ(lines().size(), 0u);
  std::filesystem::remove(s_pFolder->Path() / "lines.ini");
  EXPECT_EQ(lines().size(), 0u);
}

}  // namespace
