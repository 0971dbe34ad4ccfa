// The page's search of every group's recordings, read from its request: what may be asked, in
// which forms and within which bounds, before anything reaches the server.
#pragma once
#include <json/value.h>

#include <string>
#include <vector>

// The most recordings one page of a search may hold; the server holds to the same.
constexpr int kLongestSearchPage = 1000;
constexpr int kDefaultSearchPage = 100;
// The most groups a search may name; the server takes as many.
constexpr size_t kMaxSearchGroups = 1000;

struct CSearchRequest {
  std::string strText;   // in the name, station or device, any case; empty: any
  std::string strFrom;   // start times from this one, "YYYY-MM-DD[ HH:MM:SS[.ffffff]]"; empty: no bound
  std::string strTo;     // start times up to this one (a day: to its end); empty: no bound
  std::string strAfter;  // the "next" of the page before; empty: the first page
  int nLimit = kDefaultSearchPage;
  std::vector<std::string> groups;  // the groups to search; empty: every group of the dialog
};

// The request's members "text", "from", "to", "groups", "limit" and "after", each optional; false
// with strError in words when one has another type or form, is out of its bounds, when "from"
// comes after "to", or when the request has a member besides these.
bool ReadSearchRequest(const Json::Value& request, CSearchRequest& search, std::string& strError);
