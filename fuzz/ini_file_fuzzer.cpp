// libFuzzer harness: CIniFile looks keys up in a settings file whose content is the fuzz input.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_check.h"
#include "transport/ini_file.h"

namespace {

const size_t kValueSize = 1024;  // CIniFile's szValue

std::string g_strRoot, g_strSettingsFile;

// The platform root of this run: a fresh folder with cfg/, removed again at exit.
void MakeRoot() {
  std::string strTemplate = (std::filesystem::temp_directory_path() / "frfuzz-ini-XXXXXX").string();
  if (mkdtemp(strTemplate.data()) == nullptr) std::abort();
  g_strRoot = strTemplate;
  std::filesystem::create_directory(g_strRoot + "/cfg");
  setenv("KXROOT", g_strRoot.c_str(), 1);
  g_strSettingsFile = g_strRoot + "/cfg/FaultRecordSet.ini";
  atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_strRoot, ec);
  });
}

void WriteSettings(const uint8_t* pData, size_t nSize) {
  FILE* pFile = std::fopen(g_strSettingsFile.c_str(), "wb");
  if (pFile == nullptr) std::abort();
  if (nSize > 0 && std::fwrite(pData, 1, nSize, pFile) != nSize) std::abort();
  std::fclose(pFile);
}

// A found value fits szValue and has neither blanks nor carriage returns at its ends, nor a line
// feed anywhere; the default comes back unchanged.
void CheckValue(const char* pszValue, const char* pszDefault) {
  FR_FUZZ_CHECK(pszValue != nullptr);
  size_t nLen = strnlen(pszValue, kValueSize);
  FR_FUZZ_CHECK(nLen < kValueSize);
  if (std::strcmp(pszValue, pszDefault) == 0) return;
  FR_FUZZ_CHECK(std::memchr(pszValue, '\n', nLen) == nullptr);
  if (nLen == 0) return;
  for (char ch : {pszValue[0], pszValue[nLen - 1]}) FR_FUZZ_CHECK(ch != ' ' && ch != '\r');
}

// "section/key" from the input's first line, so the fuzzer can aim at names of its own.
void InputKey(const uint8_t* pData, size_t nSize, std::string& strSection, std::string& strKey) {
  std::string strLine(reinterpret_cast<const char*>(pData), strnlen(reinterpret_cast<const char*>(pData), nSize));
  strLine = strLine.substr(0, strLine.find('\n')).substr(0, 64);
  size_t nSlash = strLine.find('/');
  strSection = strLine.substr(0, nSlash);
  strKey = nSlash == std::string::npos ? std::string() : strLine.substr(nSlash + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MakeRoot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  WriteSettings(pData, nSize);
  CIniFile getIni("FaultRecordSet.ini");
  const struct {
    const char* pszSection;
    const char* pszKey;
    const char* pszDefault;
  } kLookups[] = {
      {"General", "IP", "127.0.0.1"},  {"General", "Port", "8000"}, {"General", "Timeout", "10"},
      {"ChartColor", "ChartNum", "0"}, {"", "", "empty"},
  };
  for (const auto& lookup : kLookups) {
    CheckValue(getIni.GetString(lookup.pszSection, lookup.pszKey, lookup.pszDefault), lookup.pszDefault);
  }
  std::string strSection, strKey;
  InputKey(pData, nSize, strSection, strKey);
  CheckValue(getIni.GetString(strSection.c_str(), strKey.c_str(), "default"), "default");
  getIni.GetUInt64("General", "Port", "0x1F");
  return 0;
}
