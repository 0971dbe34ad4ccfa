// Loading COMTRADE recordings from files or from memory.
#include "tools/comtrade/comtrade_reader.h"

#include <fstream>
#include <new>
#include <system_error>

#include "tools/comtrade/cff_splitter.h"
#include "tools/comtrade/cfg_parser.h"
#include "tools/comtrade/dat_reader.h"
#include "tools/comtrade/text_codec.h"
#include "tools/comtrade/text_fields.h"

namespace fs = std::filesystem;

namespace {

// Files above this size are refused rather than read into memory.
constexpr uintmax_t kMaxFileBytes = uintmax_t(1) << 30;

// Sizes the buffer from the file's size and then fills it with one read. The resize can throw
// bad_alloc, so callers run this inside GuardMemory. Errors name the file without its folder.
bool ReadWholeFile(const fs::path& path, std::string& strBytes, std::string& strError) {
  std::error_code ec;
  const uintmax_t nSize = fs::file_size(path, ec);
  if (ec) {
    strError = "cannot read " + path.filename().string() + ": " + ec.message();
    return false;
  }
  if (nSize > kMaxFileBytes) {
    strError = path.filename().string() + " is too large";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  strBytes.resize(static_cast<size_t>(nSize));
  // A file that has shrunk since its size was taken gives a short read, which sets the stream's
  // fail bit and is reported. An empty file passes with an empty buffer.
  if (!in || !in.read(&strBytes[0], static_cast<std::streamsize>(nSize))) {
    strError = "cannot read " + path.filename().string();
    return false;
  }
  return true;
}

// What fn answers; false with strError set when it runs out of memory, which never escapes.
template <typename F>
bool GuardMemory(std::string& strError, F fn) {
  try {
    return fn();
  } catch (const std::bad_alloc&) {
    strError = "not enough memory for the recording";
    return false;
  }
}

// The name must be longer than the extension: "a.CFG" matches ".cfg", but a file called just
// ".cfg" does not. The same test keeps the subtraction from wrapping below zero.
bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && EqualsNoCase(name.substr(name.size() - extension.size()), extension);
}

bool LoadPartsUnguarded(std::string_view cfgBytes, std::string_view datBytes, const std::string& strEncoding,
                        CComtradeRecording& recording, std::string& strError) {
  std::string strCfgText;
  // Only the configuration is text to convert; the data bytes go to their reader untouched.
  // Convert replaces malformed characters and fails only when iconv cannot open the encoding,
  // hence the message.
  if (!CTextCodec(strEncoding, "UTF-8").Convert(cfgBytes, strCfgText)) {
    strError = "unknown character encoding \"" + strEncoding + "\"";
    return false;
  }
  // Everything is built in a local recording and moved out at the end, so a failure leaves the
  // caller's recording as it was. The configuration is parsed first because ReadComtradeData works
  // on the recording that already holds it.
  CComtradeRecording loaded;
  if (!ParseComtradeConfig(strCfgText, loaded.m_config, strError)) return false;
  if (!ReadComtradeData(datBytes, loaded, strError)) return false;
  recording = std::move(loaded);
  return true;
}

}  // namespace

bool LoadComtradeParts(std::string_view cfgBytes, std::string_view datBytes, const std::string& strEncoding,
                       CComtradeRecording& recording, std::string& strError) {
  return GuardMemory(strError,
                     [&] { return LoadPartsUnguarded(cfgBytes, datBytes, strEncoding, recording, strError); });
}

bool LoadCfgDat(const fs::path& cfgPath, const fs::path& datPath, const std::string& strEncoding,
                CComtradeRecording& recording, std::string& strError) {
  std::string strCfg, strDat;
  // This guard covers only the reading of the two files; LoadComtradeParts has its own for the
  // parsing.
  const bool bRead = GuardMemory(strError, [&] {
    return ReadWholeFile(cfgPath, strCfg, strError) && ReadWholeFile(datPath, strDat, strError);
  });
  if (!bRead) return false;
  return LoadComtradeParts(strCfg, strDat, strEncoding, recording, strError);
}

bool LoadCff(const fs::path& cffPath, const std::string& strEncoding, CComtradeRecording& recording,
             std::string& strError) {
  std::string strFile;
  if (!GuardMemory(strError, [&] { return ReadWholeFile(cffPath, strFile, strError); })) return false;
  CCffSections sections;
  if (!SplitCff(strFile, sections, strError)) return false;
  return LoadComtradeParts(sections.m_cfg, sections.m_dat, strEncoding, recording, strError);
}

fs::path FindDataFile(const fs::path& cfgPath) {
  const std::string strStem = cfgPath.stem().string();
  std::error_code ec;
  for (fs::directory_iterator it(cfgPath.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& candidate = it->path();
    // The stem must match exactly, but the extension in any case: for REC1.cfg, REC1.DAT is found
    // and rec1.dat is not. A folder that cannot be listed ends the loop through ec and gives the
    // empty path, like a missing file.
    if (candidate.stem().string() == strStem && EqualsNoCase(candidate.extension().string(), ".dat")) {
      return candidate;
    }
  }
  return fs::path();
}

bool IsRecordingName(std::string_view name) { return HasExtension(name, ".cfg") || HasExtension(name, ".cff"); }

bool IsSingleFileName(std::string_view name) { return HasExtension(name, ".cff"); }

bool LoadComtradeFile(const fs::path& path, const std::string& strEncoding, CComtradeRecording& recording,
                      std::string& strError) {
  const std::string strName = path.filename().string();
  // A .cff file holds its own data section, so no second file is looked for. Any other name is
  // taken as a configuration that needs a data file beside it.
  if (IsSingleFileName(strName)) return LoadCff(path, strEncoding, recording, strError);
  const fs::path datPath = FindDataFile(path);
  if (datPath.empty()) {
    strError = "no data file beside " + strName;
    return false;
  }
  return LoadCfgDat(path, datPath, strEncoding, recording, strError);
}
