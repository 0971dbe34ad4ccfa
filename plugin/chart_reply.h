// The waveform query's reply read into its document and its data rows. Its large array is read
// one element at a time, so that the document of the whole array never stands in memory; what is
// accepted and refused, and every row, are those of the strict reader parsing the whole text.
#pragma once
#include <json/json.h>

#include <list>
#include <string>

#include "plugin/query_messages.h"

struct CHART_REPLY {
  // The reply's document without its "comDataList" elements; null for an empty or unreadable reply.
  Json::Value root;
  // One row per array element of "comDataList", for a reply with result 200 only.
  std::list<std::string> rows;
};

// Judges the reply as JudgeReply does and reads its rows. The text is released before this
// returns, as soon as nothing needs it.
ReplyCase ReadChartReply(std::string strCallback, CHART_REPLY& reply);

// The same from the whole text parsed at once: what ReadChartReply falls back to for a reply whose
// outline it does not read plainly, and what it answers exactly as.
ReplyCase ReadChartReplyWhole(std::string strCallback, CHART_REPLY& reply);

// The data row of one channel: the text of every value joined by ",". pText and nTextBytes are
// the text the channel was parsed from, or null and 0.
std::string DataRow(const Json::Value& channel, const char* pText, size_t nTextBytes);
