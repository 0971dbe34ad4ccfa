// The live viewer's endpoints: what each request asks of the plug-in and what the page gets back.
#pragma once
#include <json/value.h>

#include <atomic>
#include <map>
#include <string>

#include "viewer/live/live_worker.h"
#include "viewer/exports/ui_session.h"

// An answer to the page: status, content type and body.
struct LiveReply {
  int nStatus = 200;
  std::string strType = "application/json";
  std::string strBody;
};

// A failure document {"message": ...} with its status.
LiveReply LiveFailure(int nStatus, const std::string& strMessage);

struct CLiveQuery;

class CLiveApi {
 public:
  // dialog holds what ShowDialog gave (report and group table); it and the worker outlive this.
  CLiveApi(const UiSession& dialog, CLiveWorker& worker, std::map<std::string, std::string> units)
      : m_dialog(dialog), m_worker(worker), m_units(std::move(units)) {}

  LiveReply Session() const;
  LiveReply Files(const std::string& strBody);     // {"group"}
  LiveReply Channels(const std::string& strBody);  // {"group","file"}
  LiveReply Waveform(const std::string& strBody);  // {"group","file","channels","type"}
  // Passed on to the server's index (index_relay.h).
  LiveReply RecordingTimes(const std::string& strBody);  // {"group"}
  LiveReply RecordingWait(const std::string& strBody);   // {"group","since"}
  // {"text","from","to","groups","limit","after"}, each optional: the dialog's groups searched.
  LiveReply RecordingSearch(const std::string& strBody);

 private:
  LiveReply Answer(CLiveQuery& query);
  bool KnownGroup(const std::string& strGroup) const;
  bool ReadGroupRequest(const std::string& strBody, Json::Value& request, std::string& strGroup,
                        LiveReply& failure) const;

  const UiSession& m_dialog;
  CLiveWorker& m_worker;
  const std::map<std::string, std::string> m_units;
  std::atomic<unsigned> m_nWaits{0};  // counts the page's waits for new recordings
};
