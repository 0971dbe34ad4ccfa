// What a stand-in plug-in answers the user-interface library's queries with: file lists, channels
// and the rows of a chart, each of which it may also leave unanswered.
#pragma once
#include <cstring>
#include <list>
#include <map>
#include <string>

#include "platform/ui_contract.h"

struct QueryAnswers {
  std::map<std::string, std::list<std::string>> filesByGroup;
  bool bAnswerChannels = true;
  std::list<std::string> aiNames;
  std::list<std::string> diNames;
  FR_CHANNEL_INFO channelInfo = {};
  bool bAnswerCharts = true;
  std::map<std::string, std::string> rowByChannel;  // channels without an entry get no row

  // Adds an analogue channel to the channel answer, to its list and its record alike.
  void AddAnalogue(const std::string& strName, float fMin, float fMax) {
    FR_AI_INFO& ai = channelInfo.ai[channelInfo.aiCount++];
    std::strncpy(ai.name, strName.c_str(), sizeof(ai.name) - 1);
    ai.min = fMin;
    ai.max = fMax;
    aiNames.push_back(strName);
  }

  // The chart rows of the channels asked for, in their order; channels without a row are left out.
  std::list<std::string> RowsFor(const std::list<std::string>& channelNames) const {
    std::list<std::string> rows;
    for (const std::string& strName : channelNames) {
      auto it = rowByChannel.find(strName);
      if (it != rowByChannel.end()) rows.push_back(it->second);
    }
    return rows;
  }
};
