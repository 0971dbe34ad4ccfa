// libFuzzer harness: the waveform reply read piece by piece must answer exactly as the strict
// reader parsing the whole text: the same case, the same document around the array, the same
// rows. Each input is tried as a whole reply, and as the elements of a reply's array.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "plugin/chart_reply.h"

namespace {

void CheckSameAnswer(const std::string& strReply) {
  CHART_REPLY pieces;
  CHART_REPLY whole;
  ReplyCase piecesCase = ReadChartReply(strReply, pieces);
  ReplyCase wholeCase = ReadChartReplyWhole(strReply, whole);
  FR_FUZZ_CHECK(piecesCase == wholeCase);
  FR_FUZZ_CHECK(pieces.rows == whole.rows);
  // Read piece by piece, the document keeps the array empty.
  Json::Value wholeAround = whole.root;
  const Json::Value& list = Member(pieces.root, "comDataList");
  if (list.isArray() && list.empty() && wholeAround.isObject() && wholeAround["comDataList"].isArray()) {
    wholeAround["comDataList"] = Json::Value(Json::arrayValue);
  }
  FR_FUZZ_CHECK(pieces.root == wholeAround);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string strInput(reinterpret_cast<const char*>(pData), nSize);
  CheckSameAnswer(strInput);
  CheckSameAnswer("{\"result\":200,\"interval\":1,\"comDataList\":[" + strInput + "]}");
  return 0;
}
