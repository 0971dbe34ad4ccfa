// Loading COMTRADE recordings from files or from memory.
#include "standins/comtrade/comtrade_reader.h"

#include <fstream>
#include <new>
#include <system_error>

#include "standins/comtrade/cff_splitter.h"
#include "standins/comtrade/cfg_parser.h"
#include "standins/comtrade/dat_reader.h"
#include "standins/comtrade/text_codec.h"
#include "standins/comtrade/text_fields.h"

namespace fs = std::filesystem;

namespace {

// Files above this size are refused rather than read into memory.
constexpr uintmax_t kMaxFileBytes = uintmax_t(1) << 30;

// The size is asked before anything is allocated, so an oversized file costs no memory; one of
// exactly kMaxFileBytes still passes. The resize may throw std::bad_alloc, so callers run this
// inside GuardMemory.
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
  // A read that delivers fewer than nSize bytes sets the stream's fail state, so a file that
  // shrank since its size was taken is an error, not a text padded with zero bytes.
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
    // By now the unwinding has released what fn held in its own locals, before this text is
    // assigned.
    strError = "not enough memory for the recording";
    return false;
  }
}

// What one load works on, whichever way the bytes came. The two views own nothing: the buffers
// behind them must live until the load returns. The default nMaxSampleBytes means no limit.
struct CRecordingParts {
  std::string_view cfgBytes, datBytes;
  std::string strCfgName, strDatName;  // for messages; empty for parts given in memory
  int nCfgFirstLine = 1;
  size_t nMaxSampleBytes = SIZE_MAX;
};

// Rounds up to whole mebibytes: 1572864 bytes (one and a half) read "2 MiB", and a single byte
// reads "1 MiB".
std::string Mebibytes(size_t nBytes) { return std::to_string((nBytes + (1 << 20) - 1) >> 20) + " MiB"; }

// The name must be longer than the extension, so a file called just ".cff" does not count as
// having it.
bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && EqualsNoCase(name.substr(name.size() - extension.size()), extension);
}

// The texts of the configuration in UTF-8: a file that is valid UTF-8 is read as such, any
// other in the given encoding, so one folder may hold both. Bytes that do not decode are kept
// visible (and distinct) rather than replaced, so two channels never share a name by accident.
bool DecodeConfigTexts(std::string_view cfgBytes, const std::string& strEncoding, std::string& strText,
                       std::string& strError) {
  // The choice is made once for the whole configuration, not line by line. Plain ASCII is valid
  // UTF-8 too, so strEncoding matters only once some byte sequence is not UTF-8.
  const CTextCodec codec(IsValidUtf8(cfgBytes) ? "UTF-8" : strEncoding, "UTF-8");
  if (codec.ConvertKeepingBytes(cfgBytes, strText)) return true;
  strError = "unknown character encoding \"" + strEncoding + "\"";
  return false;
}

// "name, " before a message, when the part has a name.
std::string Located(const std::string& strName, const std::string& strWhat) {
  return strName.empty() ? strWhat : strName + ", " + strWhat;
}

// Everything is built in a local recording and moved out at the end, so a failed load leaves the
// caller's recording as it was. The configuration comes first because both the size of the samples
// and the reading of them depend on it.
bool LoadPartsUnguarded(const CRecordingParts& parts, const std::string& strEncoding, CComtradeRecording& recording,
                        std::string& strError) {
  std::string strCfgText;
  if (!DecodeConfigTexts(parts.cfgBytes, strEncoding, strCfgText, strError)) return false;
  CComtradeRecording loaded;
  if (!ParseComtradeConfig(strCfgText, loaded.m_config, strError, parts.nCfgFirstLine)) {
    strError = Located(parts.strCfgName, strError);
    return false;
  }
  // The memory need is worked out before ReadComtradeData runs, so a recording over the limit is
  // refused without its samples being read.
  const size_t nSampleBytes = SampleBytes(parts.datBytes, loaded.m_config);
  if (nSampleBytes > parts.nMaxSampleBytes) {
    strError = Located(parts.strDatName, "its samples would take " + Mebibytes(nSampleBytes) +
                                             " in memory, over the limit of " + Mebibytes(parts.nMaxSampleBytes));
    return false;
  }
  ReadComtradeData(parts.datBytes, loaded);
  // A timing fault does not fail the load: it stays in the recording as text, with the data file's
  // name in front, and the answer is still true.
  if (!loaded.m_strTimingFault.empty()) loaded.m_strTimingFault = Located(parts.strDatName, loaded.m_strTimingFault);
  recording = std::move(loaded);
  return true;
}

bool LoadNamedParts(const CRecordingParts& parts, const std::string& strEncoding, CComtradeRecording& recording,
                    std::string& strError) {
  return GuardMemory(strError, [&] { return LoadPartsUnguarded(parts, strEncoding, recording, strError); });
}

}  // namespace

// Parts given in memory have no names, so messages come without a file name, and no limit is set
// on the samples.
bool LoadComtradeParts(std::string_view cfgBytes, std::string_view datBytes, const std::string& strEncoding,
                       CComtradeRecording& recording, std::string& strError) {
  CRecordingParts parts;
  parts.cfgBytes = cfgBytes;
  parts.datBytes = datBytes;
  return LoadNamedParts(parts, strEncoding, recording, strError);
}

bool LoadCfgDat(const fs::path& cfgPath, const fs::path& datPath, const std::string& strEncoding,
                CComtradeRecording& recording, std::string& strError, size_t nMaxSampleBytes) {
  // These strings back the views in parts, so they are declared outside the guarded reading and
  // last until LoadNamedParts returns.
  std::string strCfg, strDat;
  const bool bRead = GuardMemory(strError, [&] {
    return ReadWholeFile(cfgPath, strCfg, strError) && ReadWholeFile(datPath, strDat, strError);
  });
  if (!bRead) return false;
  CRecordingParts parts;
  parts.cfgBytes = strCfg;
  parts.datBytes = strDat;
  parts.strCfgName = cfgPath.filename().string();
  parts.strDatName = datPath.filename().string();
  parts.nMaxSampleBytes = nMaxSampleBytes;
  return LoadNamedParts(parts, strEncoding, recording, strError);
}

bool LoadCff(const fs::path& cffPath, const std::string& strEncoding, CComtradeRecording& recording,
             std::string& strError, size_t nMaxSampleBytes) {
  std::string strFile;
  if (!GuardMemory(strError, [&] { return ReadWholeFile(cffPath, strFile, strError); })) return false;
  CCffSections sections;
  const std::string strName = cffPath.filename().string();
  if (!SplitCff(strFile, sections, strError)) {
    strError = Located(strName, strError);
    return false;
  }
  CRecordingParts parts;
  parts.cfgBytes = sections.m_cfg;
  parts.datBytes = sections.m_dat;
  parts.strCfgName = parts.strDatName = strName;
  parts.nCfgFirstLine = sections.m_nCfgFirstLine;
  parts.nMaxSampleBytes = nMaxSampleBytes;
  return LoadNamedParts(parts, strEncoding, recording, strError);
}

// Zero means no match; otherwise an exact stem weighs 2 and the expected extension case 1, so the
// stem decides first. For "rec.cfg": "rec.dat" gets 4, "rec.DAT" 3, "REC.dat" 2 and "REC.DAT" 1.
int DataFileFit(const fs::path& candidate, const fs::path& cfgName) {
  const std::string strStem = cfgName.stem().string();
  const bool bUpperCaseCfg = cfgName.extension().string() == ".CFG";
  const std::string strCandidateStem = candidate.stem().string(), strExtension = candidate.extension().string();
  if (!EqualsNoCase(strExtension, ".dat") || !EqualsNoCase(strCandidateStem, strStem)) return 0;
  return 1 + (strCandidateStem == strStem ? 2 : 0) + (strExtension == (bUpperCaseCfg ? ".DAT" : ".dat") ? 1 : 0);
}

// Reads no samples and looks for no data file. A single file is still read whole, and SplitCff
// refuses it when its DAT section is absent. On failure config keeps its old content.
bool LoadComtradeConfig(const fs::path& path, const std::string& strEncoding, CComtradeConfig& config,
                        std::string& strError) {
  return GuardMemory(strError, [&] {
    std::string strFile, strText;
    if (!ReadWholeFile(path, strFile, strError)) return false;
    const std::string strName = path.filename().string();
    std::string_view cfgBytes = strFile;
    int nFirstLine = 1;
    if (IsSingleFileName(strName)) {
      CCffSections sections;
      if (!SplitCff(strFile, sections, strError)) {
        strError = Located(strName, strError);
        return false;
      }
      cfgBytes = sections.m_cfg;
      nFirstLine = sections.m_nCfgFirstLine;
    }
    if (!DecodeConfigTexts(cfgBytes, strEncoding, strText, strError)) return false;
    if (ParseComtradeConfig(strText, config, strError, nFirstLine)) return true;
    strError = Located(strName, strError);
    return false;
  });
}

fs::path FindDataFile(const fs::path& cfgPath) {
  fs::path best;
  int nBestFit = 0;
  std::error_code ec;
  // The error_code forms keep the walk from throwing. An error ends it with the best match so far,
  // so a directory that cannot be opened gives an empty path, just like one without a data file.
  for (fs::directory_iterator it(cfgPath.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& candidate = it->path();
    const int nFit = DataFileFit(candidate.filename(), cfgPath.filename());
    // Equal fits are settled by byte order, so the answer does not depend on the directory's order.
    if (nFit > nBestFit || (nFit == nBestFit && nFit > 0 && candidate.filename() < best.filename())) {
      best = candidate;
      nBestFit = nFit;
    }
  }
  return best;
}

// For "rec.cfg" this gives "no data file rec.dat beside rec.cfg".
std::string MissingDataFileText(const std::string& strCfgName) {
  return "no data file " + fs::path(strCfgName).stem().string() + ".dat beside " + strCfgName;
}

bool IsRecordingName(std::string_view name) { return HasExtension(name, ".cfg") || HasExtension(name, ".cff"); }

bool IsSingleFileName(std::string_view name) { return HasExtension(name, ".cff"); }

// Only the .cff extension is tested here: a file of any other name is taken for a configuration
// and needs a data file beside it.
bool LoadComtradeFile(const fs::path& path, const std::string& strEncoding, CComtradeRecording& recording,
                      std::string& strError) {
  const std::string strName = path.filename().string();
  if (IsSingleFileName(strName)) return LoadCff(path, strEncoding, recording, strError);
  const fs::path datPath = FindDataFile(path);
  if (datPath.empty()) {
    strError = MissingDataFileText(strName);
    return false;
  }
  return LoadCfgDat(path, datPath, strEncoding, recording, strError);
}
