// Settings longer than their buffers: a long KXROOT, INI lines of 5000 characters, library names
// around the 31 bytes of m_chUILibrary, and a huge "ChartNum". Paths that do not fit are refused
// (the defaults apply), values are cut or, for the library name, refused with a log line.
#include <cstdlib>

#include "plugin/fr_queries.h"
#include "tests/bounds/bounds_fixture.h"
#include "standins/samplegen/model_db.h"
#include "transport/ini_file.h"

namespace {

namespace fs = std::filesystem;

// A folder below base whose path has exactly nLength characters, made of components of at most
// 200 characters.
fs::path MakeRootOfLength(const fs::path& base, size_t nLength) {
  std::string strPath = base.string();
  while (strPath.size() < nLength) {
    size_t nPart = std::min<size_t>(200, nLength - strPath.size() - 1);
    if (nPart == 0) nPart = 1, strPath.pop_back();  // no room for "/" and a name: lengthen the last one
    strPath += "/" + Text(nPart, 'r');
  }
  fs::create_directories(strPath);
  return strPath;
}

class SettingsBoundsTest : public BoundsTest {
 protected:
  // Launches with FaultRecordSet.ini holding strGeneral under [General]; answers ShowPlugIn's result.
  BOOL LaunchWith(const std::string& strGeneral) {
    WriteSettings(strGeneral);
    CWnd parent(reinterpret_cast<HWND>(0x1357));
    return m_pPlug->ShowPlugIn(&parent, 10, 20, 110, 220, 0, 0, 0);
  }
};

// CIniFile and the display settings form a 256-byte path from KXROOT; the log a 512-byte one.
// Past 232 characters the settings file is not read at all, past about 480 the log's own files.
TEST_F(SettingsBoundsTest, LongPlatformRootIsRefusedWhereItsPathDoesNotFit) {
  const size_t kLengths[] = {232, 233, 300, 600};
  for (size_t nLength : kLengths) {
    SCOPED_TRACE("KXROOT of " + std::to_string(nLength) + " characters");
    fs::path root = MakeRootOfLength(m_root.Path() / std::to_string(nLength), nLength);
    ASSERT_EQ(root.string().size(), nLength);
    ASSERT_TRUE(WriteFileText(root / "cfg" / "FaultRecordSet.ini", "[General]\nIP=10.9.8.7\nBKColor=1,2,3\n"));
    ASSERT_TRUE(WriteFileText(root / "cfg" / "debug.ini", "[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\n"));
    fs::create_directories(root / "log");
    fs::create_directories(root / "data");
    // SQLite itself takes no path of 512 characters or more, so the longest root gets no database.
    std::string strError;
    bool bDatabaseWritten = WriteModelDatabase((root / "data" / "KXMODEL.db").string(), {{1, "G1", "first", 201}},
                                               strError);
    EXPECT_EQ(bDatabaseWritten, nLength + std::string("/data/KXMODEL.db").size() < 512) << strError;
    setenv("KXROOT", root.c_str(), 1);

    bool bSettingsFit = nLength + std::string("/cfg/FaultRecordSet.ini").size() < 256;
    CIniFile getIni("FaultRecordSet.ini");
    EXPECT_STREQ(getIni.GetString("General", "IP", "127.0.0.1"), bSettingsFit ? "10.9.8.7" : "127.0.0.1");

    CPlugFaultRecord plug("bounds");
    plug.ReadDisplaySettings();
    EXPECT_STREQ(plug.m_chBKColor, bSettingsFit ? "1,2,3" : "7,54,80");
    plug.Log("message under a root of %zu characters", nLength);
    bool bLogFits = nLength + std::string("/log/FAULTRECORD/plugin_FR.log").size() < 512;
    EXPECT_EQ(fs::exists(root / "log" / "FAULTRECORD" / "plugin_FR.log"), bLogFits);

    plug.BuildGroupCatalogue();
    EXPECT_EQ(plug.m_groupTable.count, bDatabaseWritten ? 1 : 0);
    if (plug.m_groupTable.count == 1) {
      EXPECT_STREQ(plug.m_groupTable.groups[0].code, "G1");
    }
  }
  setenv("KXROOT", m_root.Path().c_str(), 1);
}

TEST_F(SettingsBoundsTest, LinesOf5000CharactersAreSkippedOrCut) {
  const std::string strLong = Text(5000, 'L');
  m_root.WriteCfg("FaultRecordSet.ini", "[General]\n" + strLong + "\nIP=" + Text(5000, 'i') + "\nIP=127.0.0.1\nPort=" +
                                            std::to_string(m_server.Port()) + "\nUILibrary=" + Text(5000, 'u') +
                                            "\nBKColor=" + Text(5000, '9') + "\n[ChartColor]\n" + strLong +
                                            "\nChartNum=2\nChart1=" + Text(5000, '1') + "\nChart2=1,2,3\n");
  // CIniFile skips a line longer than its 1024-byte buffer: the next IP line counts.
  CIniFile getIni("FaultRecordSet.ini");
  EXPECT_STREQ(getIni.GetString("General", "IP", "none"), "127.0.0.1");
  SetReply("getFileName_list", "{\"result\":200,\"fileName_list\":[\"a.cfg\"]}");
  GetFRFileByGroupCode("G1", m_pPlug.get());
  EXPECT_EQ(Delivered().fileNames, std::list<std::string>{"a.cfg"});

  // The display settings cut each value to its array.
  m_pPlug->ReadDisplaySettings();
  EXPECT_TRUE(HoldsPadded(m_pPlug->m_chUILibrary, sizeof(m_pPlug->m_chUILibrary), Text(31, 'u')));
  EXPECT_TRUE(m_pPlug->m_bUILibraryCut);
  EXPECT_TRUE(HoldsPadded(m_pPlug->m_chBKColor, sizeof(m_pPlug->m_chBKColor), Text(23, '9')));
  EXPECT_EQ(m_pPlug->m_chartColorList, (std::list<std::string>{Text(23, '1'), "1,2,3"}));

  // The log's settings are found past long lines as well.
  m_root.WriteCfg("debug.ini",
                  "[FAULTRECORD]\n" + strLong + "\nDebugFlag=1\nMaxFiles=" + Text(5000, '7') + "\nDebugLevel=3\n");
  CPlugFaultRecord plug("bounds");
  plug.Log("after long lines");
  EXPECT_NE(LogText().find("] : after long lines\n"), std::string::npos);
}

// m_chUILibrary holds 31 bytes; the launch refuses a name that was cut or that has no room for
// "d.dll", rather than loading some other library.
TEST_F(SettingsBoundsTest, LibraryNamesAroundTheirBoundAreLoadedWholeOrRefused) {
  const struct {
    std::string strName;
    std::string strLogged;  // part of the launch's log line
  } kCases[] = {
      {Text(26, 'n'), "LoadLibrary(" + Text(26, 'n') + "d.dll) Error!"},
      {Text(27, 'n'), "UI library name " + Text(27, 'n') + " does not fit 31 bytes with the suffix d.dll"},
      {Text(27, 'n') + ".dll", "LoadLibrary(" + Text(27, 'n') + ".dll) Error!"},
      {Text(28, 'n') + ".dll", "UI library name in FaultRecordSet.ini is longer than 31 bytes"},
      {Text(40, 'n'), "UI library name in FaultRecordSet.ini is longer than 31 bytes"},
      {Text(36, 'n') + ".dll", "UI library name in FaultRecordSet.ini is longer than 31 bytes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("UILibrary of " + std::to_string(c.strName.size()) + " characters");
    EXPECT_EQ(LaunchWith("UILibrary=" + c.strName + "\n"), 0);
    EXPECT_NE(LogText().find(c.strLogged), std::string::npos) << LogText().substr(LogText().rfind("] : "));
    EXPECT_LT(strnlen(m_pPlug->m_chUILibrary, sizeof(m_pPlug->m_chUILibrary)), sizeof(m_pPlug->m_chUILibrary));
  }
}

TEST_F(SettingsBoundsTest, HugeChartNumReadsABoundedNumberOfColours) {
  const struct {
    const char* pszChartNum;
    size_t nColours;
  } kCases[] = {{"1000000", 1024}, {"2147483647", 1024}, {"99999999999", 1024}, {"1024", 1024},
                {"3", 3},          {"-1000000", 0},      {"-99999999999", 0}};
  for (const auto& c : kCases) {
    WriteSettings(std::string("[ChartColor]\nChartNum=") + c.pszChartNum + "\nChart2=9,9,9\n");
    m_pPlug->ReadDisplaySettings();
    ASSERT_EQ(m_pPlug->m_chartColorList.size(), c.nColours) << "ChartNum=" << c.pszChartNum;
    if (c.nColours >= 2) {
      EXPECT_EQ(m_pPlug->m_chartColorList.front(), "192,192,192");
      EXPECT_EQ(*std::next(m_pPlug->m_chartColorList.begin()), "9,9,9");
    }
  }
}

}  // namespace
