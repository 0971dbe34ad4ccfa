// Failures through the real programs: the host's exit codes, and what the library and the log then get.
#include "e2e_fixture.h"

namespace {

// Puts the host through runs that cannot succeed fully and checks its exit code, its output, the
// library's record and the plug-in's log. A query that fails is not a host failure: the first two
// tests expect exit code 0 and look for the cause in the log. The parameterised suite covers
// command lines and settings that end the host early, each with its own code and message. In every
// test the settings are written before the host runs, because the port is handed over through
// them.
class EndToEndFailure : public CEndToEnd {};

// The browse names the cause as the live viewer does, and the host, which read nothing, fails.
TEST_F(EndToEndFailure, WithNoServerTheDialogOpensWithoutFilesAndTheLogSaysWhy) {
  CLoopbackPort closedPort(false);
  ASSERT_GT(closedPort.Port(), 0);
  WriteSettings(closedPort.Port());
  HostRun run = RunHost();
  ASSERT_EQ(run.nExitCode, 6) << run.strOutput;
  const std::string strAddress = "127.0.0.1:" + std::to_string(closedPort.Port());
  EXPECT_NE(run.strOutput.find("has no file: the server at " + strAddress + " is down or refused the connection"),
            std::string::npos)
      << run.strOutput;
  EXPECT_NE(run.strOutput.find("frhost: the browse read nothing from the server"), std::string::npos) << run.strOutput;
  std::vector<ModelGroup> groups = ExpectedGroups();
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(run.record["dialog"]["groups"].size(), groups.size());
  EXPECT_TRUE(run.record["dialog"]["fileNames"].empty());
  EXPECT_TRUE(run.record["charts"].empty());
  EXPECT_FALSE(run.record["notes"].empty());
  EXPECT_TRUE(run.record["closed"].asBool());
  EXPECT_NE(run.strLog.find(" : Get fileList return faild: groupName = " + groups[0].strCode + " type: ALL\n"),
            std::string::npos)
      << run.strLog;
}

TEST_F(EndToEndFailure, AChannelNameTheServerCannotMatchGetsNoChartAndAFailureLine) {
  ASSERT_TRUE(StartServer());
  WriteSettings(m_nPort);
  // Latin-1 has no CJK characters: the plug-in sends "?" in their place and the server knows no such channel.
  HostRun run = RunHost(
      {{"FR_ANSI_CODEPAGE", "ISO-8859-1"}, {"FRUI_ANALOGUE_COUNT", "0"}, {"FRUI_DIGITAL_COUNT", "64"}});
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  // The request must be recorded even though it got no answer; the assertion is fatal because
  // element 0 is read next.
  ASSERT_EQ(run.record["waveforms"].size(), 1u);
  EXPECT_FALSE(run.record["waveforms"][0]["answered"].asBool());
  EXPECT_TRUE(run.record["charts"].empty());
  // The test picks no group, so the name comes from the record. What follows "Error: " is left
  // open.
  EXPECT_NE(run.strLog.find(" : Get GetFRFileDetail return faild: groupName = " + run.record["group"].asString() +
                            " type: ALL, Error: "),
            std::string::npos)
      << run.strLog;
}

// Both texts are searched for as substrings, so a case gives just the fixed part of a message, for
// example up to "ErrorCode: " without the number.
struct HostFailureCase {
  const char* pszName;
  std::vector<std::string> args;
  const char* pszUiLibrary;  // the UILibrary setting, "" for the default
  int nExitCode;
  const char* pszOutput;  // what the host says
  const char* pszLog;     // what the plug-in logs, "" for nothing in particular
};

// The case's name, as GoogleTest prints the parameter: stable across builds, so that ctest -R can name it.
void PrintTo(const HostFailureCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class EndToEndHostFailure : public CEndToEnd, public ::testing::WithParamInterface<HostFailureCase> {};

TEST_P(EndToEndHostFailure, HasItsOwnExitCodeAndMessage) {
  const HostFailureCase& c = GetParam();
  ASSERT_TRUE(StartServer());
  // An empty pszUiLibrary leaves the setting out altogether instead of writing one with no value.
  WriteSettings(m_nPort, *c.pszUiLibrary ? std::string("UILibrary=") + c.pszUiLibrary + "\n" : "");
  // The case's arguments follow the fixture's own --library, so a second --library has to override
  // the first for the two library cases to work.
  HostRun run = RunHost({}, c.args);
  EXPECT_EQ(run.nExitCode, c.nExitCode) << run.strOutput;
  EXPECT_NE(run.strOutput.find(c.pszOutput), std::string::npos) << run.strOutput;
  // Searching for "" would succeed in any log, so such a case skips the check.
  if (*c.pszLog) {
    EXPECT_NE(run.strLog.find(c.pszLog), std::string::npos) << run.strLog;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndToEndHostFailure,
    ::testing::Values(
        HostFailureCase{"library_not_found",
                        {"--library", "/nonexistent/libfaultrecord.so"},
                        "",
                        2,
                        "cannot load the plug-in /nonexistent/libfaultrecord.so",
                        ""},
        HostFailureCase{"factory_missing", {"--library", FR_E2E_UILIB}, "", 3, "does not export CreatePlugIn", ""},
        HostFailureCase{"ui_library_missing",
                        {},
                        "missing_ui.dll",
                        5,
                        "ShowPlugIn answered 0",
                        " : LoadLibrary(missing_ui.dll) Error!---> ErrorCode: "},
        HostFailureCase{"bad_option", {"--rect", "1,2"}, "", 1, "--rect wants", ""},
        HostFailureCase{"negative_handle", {"--hwnd", " -1"}, "", 1, "--hwnd wants", ""},
        HostFailureCase{"help", {"--help"}, "", 0, "Exit codes:", ""}),
    [](const ::testing::TestParamInfo<HostFailureCase>& info) { return std::string(info.param.pszName); });

}  // namespace
