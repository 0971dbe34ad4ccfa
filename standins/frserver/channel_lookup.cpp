// Finding the channels a request names.
#include "standins/frserver/channel_lookup.h"

#include <algorithm>

#include "standins/comtrade/text_codec.h"

namespace {

// The plug-in cuts channel names to this many bytes before it sends them, before a character
// that does not fit whole.
constexpr size_t kClientNameLimit = 63;

// The recording's channel names of one kind, in UTF-8 as the recording has them.
std::vector<std::string> ChannelNames(const CComtradeRecording& recording, ChannelKind kind) {
  std::vector<std::string> names;
  const CComtradeConfig& config = recording.m_config;
  if (kind == ChannelKind::Analog) {
    for (const auto& channel : config.m_analogs) names.push_back(channel.m_strName);
  } else {
    for (const auto& channel : config.m_digitals) names.push_back(channel.m_strName);
  }
  return names;
}

std::string Encoded(const std::string& strName, const CTextCodec& codec) {
  std::string strEncoded;
  if (codec.IsIdentity() || !codec.Convert(strName, strEncoded)) strEncoded = strName;
  return strEncoded;
}

// The bytes of the UTF-8 character that begins with ch; 1 for a byte that begins none.
size_t Utf8CharLength(unsigned char ch) {
  if (ch >= 0xF0 && ch <= 0xF4) return 4;
  if (ch >= 0xE0 && ch <= 0xEF) return 3;
  if (ch >= 0xC2 && ch <= 0xDF) return 2;
  return 1;
}

// The name as the plug-in sends one whose encoding passes its limit: the longest run of whole
// characters whose encoding fits.
std::string ClientCut(const std::string& strName, const CTextCodec& codec) {
  std::string strCut;
  for (size_t nPos = 0; nPos < strName.size();) {
    size_t nNext = std::min(strName.size(), nPos + Utf8CharLength(static_cast<unsigned char>(strName[nPos])));
    std::string strTry = Encoded(strName.substr(0, nNext), codec);
    if (strTry.size() > kClientNameLimit) break;
    strCut = std::move(strTry);
    nPos = nNext;
  }
  return strCut;
}

// A channel the request names: by its whole name in the client's encoding, or else by the cut
// the plug-in makes of a longer name, when exactly one channel gives that cut. Channels whose
// names differ but read alike in that encoding ("Ü A" and "Ö A" both as "? A") are not guessed
// between; a name the file itself gives twice finds its first channel.
bool FindOne(const std::vector<std::string>& names, const std::vector<std::string>& encoded, const CTextCodec& codec,
             const std::string& strWanted, size_t& nIndex) {
  bool bFound = false;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != strWanted) continue;
    if (bFound && names[i] != names[nIndex]) return false;
    if (!bFound) nIndex = i;
    bFound = true;
  }
  if (bFound) return true;
  if (strWanted.empty() || strWanted.size() > kClientNameLimit) return false;
  size_t nFound = 0;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i].size() > kClientNameLimit && encoded[i].compare(0, strWanted.size(), strWanted) == 0 &&
        ClientCut(names[i], codec) == strWanted) {
      nIndex = i;
      ++nFound;
    }
  }
  return nFound == 1;
}

}  // namespace

bool FindChannels(const CComtradeRecording& recording, ChannelKind kind, const std::vector<std::string>& names,
                  const std::string& strRequestEncoding, std::vector<size_t>& indices, std::string& strUnknown) {
  indices.clear();
  if (names.empty()) return true;
  const CTextCodec codec("UTF-8", strRequestEncoding);
  const std::vector<std::string> channelNames = ChannelNames(recording, kind);
  std::vector<std::string> encoded;
  for (const std::string& strName : channelNames) encoded.push_back(Encoded(strName, codec));
  for (const std::string& strWanted : names) {
    size_t nIndex = 0;
    if (!FindOne(channelNames, encoded, codec, strWanted, nIndex)) {
      strUnknown = strWanted;
      return false;
    }
    indices.push_back(nIndex);
  }
  return true;
}
