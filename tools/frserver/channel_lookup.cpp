// Finding the channels a request names.
#include "tools/frserver/channel_lookup.h"

#include "tools/comtrade/text_codec.h"

namespace {

// The plug-in cuts channel names to this many bytes before it sends them.
constexpr size_t kClientNameLimit = 63;

// The recording's channel names of one kind, in the client's encoding.
std::vector<std::string> EncodedNames(const CComtradeRecording& recording, ChannelKind kind,
                                      const CTextCodec& codec) {
  std::vector<std::string> names;
  const CComtradeConfig& config = recording.m_config;
  const size_t nCount = kind == ChannelKind::Analog ? config.m_analogs.size() : config.m_digitals.size();
  names.resize(nCount);
  for (size_t i = 0; i < nCount; ++i) {
    const std::string& strName =
        kind == ChannelKind::Analog ? config.m_analogs[i].m_strName : config.m_digitals[i].m_strName;
    if (codec.IsIdentity() || !codec.Convert(strName, names[i])) names[i] = strName;
  }
  return names;
}

// The only channel whose name starts with the cut name; false when none or several do.
bool FindByPrefix(const std::vector<std::string>& names, const std::string& strCut, size_t& nIndex) {
  size_t nFound = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].size() > strCut.size() && names[i].compare(0, strCut.size(), strCut) == 0) {
      nIndex = i;
      ++nFound;
    }
  }
  return nFound == 1;
}

// The channel spelt strWanted in the client's code page. Channels whose names differ but read
// alike there ("Ü A" and "Ö A" both as "? A") are not guessed between; a name the file itself
// gives twice finds its first channel, as before.
bool FindOne(const std::vector<std::string>& encoded, const std::vector<std::string>& original,
             const std::string& strWanted, size_t& nIndex) {
  bool bFound = false;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != strWanted) continue;
    if (bFound && original[i] != original[nIndex]) return false;
    if (!bFound) nIndex = i;
    bFound = true;
  }
  if (bFound) return true;
  return strWanted.size() == kClientNameLimit && FindByPrefix(encoded, strWanted, nIndex);
}

}  // namespace

bool FindChannels(const CComtradeRecording& recording, ChannelKind kind, const std::vector<std::string>& names,
                  const std::string& strRequestEncoding, std::vector<size_t>& indices, std::string& strUnknown) {
  indices.clear();
  if (names.empty()) return true;
  const CTextCodec codec("UTF-8", strRequestEncoding);
  const std::vector<std::string> encoded = EncodedNames(recording, kind, codec);
  const std::vector<std::string> original = EncodedNames(recording, kind, CTextCodec("UTF-8", "UTF-8"));
  for (const std::string& strWanted : names) {
    size_t nIndex = 0;
    if (!FindOne(encoded, original, strWanted, nIndex)) {
      strUnknown = strWanted;
      return false;
    }
    indices.push_back(nIndex);
  }
  return true;
}
