// frhost keeps the plug-in's standard output (every reply it gets) in a bounded file of its own,
// and the user-interface library's text on the terminal.
#include <filesystem>
#include <fstream>

#include "e2e_fixture.h"

namespace fs = std::filesystem;

namespace {

// Checks where the plug-in's replies end up: in the default file, in a file named by option, or on
// the terminal, while the library's own line stays on the terminal. Each test starts with a server
// and settings in place, then runs the host and reads the files it left. The later tests cover a
// file that has reached its limit, appending by a second run, and a path that cannot be opened.
class EndToEndPlugInOutput : public CEndToEnd {
 protected:
  void SetUp() override {
    // The base comes first: it creates the root and the recordings that the server and the
    // settings need.
    CEndToEnd::SetUp();
    ASSERT_TRUE(StartServer()) << "frserver reported no port";
    WriteSettings(m_nPort);
  }
  // Built on each call because m_strRoot is empty until SetUp has run.
  std::string DefaultFile() const { return m_strRoot + "/log/frhost-plugin.out"; }
};

const char kReply[] = "Got reply:\n";
const char kLibraryLine[] = "faultRecorduid: dialog in window 0x1001";

TEST_F(EndToEndPlugInOutput, RepliesGoToTheFileChosenAndTheLibrarysTextToTheTerminal) {
  const std::string strMine = m_strRoot + "/mine.out";
  const struct {
    const char* pszWhat;
    std::vector<std::string> args;
    std::string strFile;  // "" : the replies are on the terminal
  } cases[] = {
      {"by default", {}, DefaultFile()},
      {"a file named", {"--plugin-output", strMine}, strMine},
      {"the terminal", {"--plugin-output", "-"}, ""},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Both files are removed so that each case sees the output of its own run; otherwise the
    // default file from the first case would spoil the last check of the others.
    fs::remove(DefaultFile(), ec);
    fs::remove(strMine, ec);
    HostRun run = RunHost({}, c.args);
    ASSERT_EQ(run.nExitCode, 0) << c.pszWhat << ": " << run.strOutput;
    EXPECT_NE(run.strOutput.find(kLibraryLine), std::string::npos) << c.pszWhat << ": " << run.strOutput;
    // Compares two truth values: the replies must be on the terminal exactly when the case names
    // no file.
    EXPECT_EQ(run.strOutput.find(kReply) != std::string::npos, c.strFile.empty()) << c.pszWhat;
    if (!c.strFile.empty()) {
      const std::string strFile = ReadFileText(c.strFile);
      EXPECT_NE(strFile.find(kReply), std::string::npos) << c.pszWhat;
      EXPECT_NE(strFile.find("Server closed connection\n"), std::string::npos) << c.pszWhat;
      EXPECT_EQ(strFile.find(kLibraryLine), std::string::npos) << c.pszWhat;
      // The file holds server replies, so other users of the machine must get no read permission.
      EXPECT_EQ(fs::status(c.strFile).permissions() & fs::perms::others_read, fs::perms::none) << c.pszWhat;
    }
    EXPECT_EQ(fs::exists(DefaultFile()), c.strFile == DefaultFile()) << c.pszWhat;
  }
}

TEST_F(EndToEndPlugInOutput, AFullFileBecomesTheOneBeforeAndANewOneBegins) {
  // 4 * 1024 * 1024 is 4,194,304 bytes, the size at which the host is expected to start a new
  // file.
  const std::string strFull(4 * 1024 * 1024, 'x');
  const std::string strOlder = "the oldest output\n";
  {
    std::ofstream(DefaultFile(), std::ios::binary) << strFull;
    // An older file is already in place, to show that it is replaced and not kept under a further
    // name.
    std::ofstream(DefaultFile() + ".1", std::ios::binary) << strOlder;
  }
  HostRun run = RunHost({}, {});
  ASSERT_EQ(run.nExitCode, 0) << run.strOutput;
  EXPECT_EQ(ReadFileText(DefaultFile() + ".1"), strFull) << "the full file, whole; the one before it is gone";
  const std::string strNew = ReadFileText(DefaultFile());
  // The new file must begin with a reply, so nothing of the full file was carried over.
  EXPECT_EQ(strNew.rfind(kReply, 0), 0u) << strNew.substr(0, 100);
  EXPECT_LE(strNew.size(), strFull.size());
  // A second run appends to the new file.
  HostRun second = RunHost({}, {});
  ASSERT_EQ(second.nExitCode, 0) << second.strOutput;
  // Both runs do the same work and print equally much, so appending doubles the size: 10,000 bytes
  // would become 20,000. A file begun afresh would keep the first size.
  EXPECT_EQ(ReadFileText(DefaultFile()).size(), 2 * strNew.size());
}

TEST_F(EndToEndPlugInOutput, AFileThatCannotBeOpenedIsAUsageError) {
  // The parent folder does not exist, and the host is expected to refuse the path, not to create
  // the folder.
  HostRun run = RunHost({}, {"--plugin-output", m_strRoot + "/no-such-folder/out"});
  EXPECT_EQ(run.nExitCode, 1) << run.strOutput;
  EXPECT_NE(run.strOutput.find("frhost: --plugin-output: cannot open " + m_strRoot + "/no-such-folder/out"),
            std::string::npos)
      << run.strOutput;
  // The library's line is missing because the output file is opened before the plug-in is loaded.
  EXPECT_EQ(run.strOutput.find(kLibraryLine), std::string::npos) << "nothing was loaded";
}

}  // namespace
