// GetPrivateProfileIntA against real INI files: names without case, defaults, leading digits.
#include <string>

#include "platform/win_api.h"
#include "tests/debuglog/log_fixture.h"

namespace {

// Checks GetPrivateProfileIntA by writing small INI texts to a real file and comparing the number
// read back. The table loop writes one path again for each row, so a row must see only its own
// text. After the loop come paths that give no INI text: a missing file, a folder and a null path.
// The second test puts the wanted key behind a line of more than 100000 characters.
TEST(LogPlatformProfileInt, ReadsAsTheWindowsCallDoes) {
  struct {
    const char* pszCase;
    const char* pszIni;
    const char* pszSection;
    const char* pszKey;
    int nExpected;  // as int; the default is always -7
  } const kCases[] = {
      {"plain", "[S]\nK=12\n", "S", "K", 12},
      {"names without case", "[sEcT]\nkEy=3\n", "SECT", "KEY", 3},
      {"blanks around everything", "  [ S ]  \n  K  =  44  \n", "S", "K", 44},
      {"leading digits only", "[S]\nK=12abc\n", "S", "K", 12},
      {"no digits", "[S]\nK=abc\n", "S", "K", 0},
      {"sign", "[S]\nA=-5\n", "S", "A", -5},
      {"plus sign", "[S]\nA=+5\n", "S", "A", 5},
      {"hex is not read", "[S]\nK=0x10\n", "S", "K", 0},
      {"empty value gives the default", "[S]\nK=\n", "S", "K", -7},
      {"missing key", "[S]\nOther=1\n", "S", "K", -7},
      {"key in another section", "[T]\nK=1\n[S]\nL=2\n", "S", "K", -7},
      {"first of two", "[S]\nK=1\nK=2\n", "S", "K", 1},
      {"later section of the same name", "[S]\nA=1\n[T]\nK=9\n[S]\nK=2\n", "S", "K", 2},
      {"CRLF lines", "[S]\r\nK=8\r\n", "S", "K", 8},
      {"byte order mark", "\xEF\xBB\xBF[S]\nK=6\n", "S", "K", 6},
      {"no final line feed", "[S]\nK=5", "S", "K", 5},
      {"quoted value", "[S]\nK=\"15\"\n", "S", "K", 15},
      {"empty section name", "[]\nK=4\n", "", "K", 4},
      {"wraps like a 32-bit number", "[S]\nK=4294967297\n", "S", "K", 1},
      {"text before any section", "K=3\n[S]\n", "S", "K", -7},
      {"a broken header keeps the section", "[S]\n[T\nK=3\n", "S", "K", 3},
      {"a broken header opens nothing", "[T]\n[S\nK=3\n", "S", "K", -7},
      {"tabs around names and value", "\t[\tS\t]\n\tK\t=\t9\t\n", "S", "K", 9},
      {"comment line skipped", "[S]\n;K=1\n", "S", ";K", -7},
      {"comment line before the key", "[S]\n  ;K=1\nK=2\n", "S", "K", 2},
      {"single quotes", "[S]\nK='15'\n", "S", "K", 15},
      {"empty quotes give the default", "[S]\nK=\"\"\n", "S", "K", -7},
      {"unmatched quote", "[S]\nK=\"15\n", "S", "K", 0},
      {"byte order mark only at the start", "[S]\n\xEF\xBB\xBFK=6\n", "S", "K", -7},
      {"key name is not a prefix", "[S]\nKK=1\n", "S", "K", -7},
  };
  CTempFolder temp;
  std::string strIni = temp / "test.ini";
  for (const auto& test : kCases) {
    WriteWholeFile(strIni, test.pszIni);
    // The return value is unsigned, so the cast turns 4294967289 back into -7. No row stores -7 as
    // its value, so -7 shows that the default was used, while 0 shows that a value was found but
    // gave no number. 4294967297 is 2^32 + 1 and comes back as 1.
    int nValue = static_cast<int>(GetPrivateProfileIntA(test.pszSection, test.pszKey, -7, strIni.c_str()));
    EXPECT_EQ(nValue, test.nExpected) << test.pszCase;
  }
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("S", "K", -7, (temp / "missing.ini").c_str())), -7);
  // A folder exists as a path yet holds no INI text, so the default must come back.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("S", "K", -7, temp.Path().c_str())), -7);
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("S", "K", -7, nullptr)), -7);
}

TEST(LogPlatformProfileInt, ReadsAKeyBehindAVeryLongLine) {
  CTempFolder temp;
  std::string strIni = temp / "long.ini";
  WriteWholeFile(strIni, "[S]\nJunk=" + std::string(100000, 'j') + "\nK=77\n");
  // The default is 0 here, so 77 can come only from the key. A reader that lost its place in the
  // long line would miss it.
  EXPECT_EQ(GetPrivateProfileIntA("S", "K", 0, strIni.c_str()), 77u);
}

}  // namespace
