// A browser names the page that makes a request in Origin and Sec-Fetch-Site: another site that
// learned the address (from a shared screen, say) is refused by them even with the secret. Only
// JSON bodies are taken, since a plain-text or form body is what a foreign page can send without
// the browser asking the server first.
#include "viewer/live/http/live_request_screen.h"

#include <boost/beast/http/field.hpp>

namespace http = boost::beast::http;
using boost::beast::string_view;

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing of the secret.
bool SameText(string_view a, string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char nDiff = 0;
  for (size_t i = 0; i < a.size(); ++i) nDiff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return nDiff == 0;
}

bool SameLetters(string_view a, string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The field's one value; false when it is sent more than once.
bool OneValue(const LiveHttpHead& head, string_view name, string_view& value) {
  const auto range = head.equal_range(name);
  if (range.first == range.second) return true;
  if (std::next(range.first) != range.second) return false;
  value = range.first->value();
  return true;
}

bool SecretPath(string_view target, const std::string& strSecret) {
  const size_t nPrefix = strSecret.size() + 2;
  return target.size() >= nPrefix && target[0] == '/' && target[nPrefix - 1] == '/' &&
         SameText(target.substr(1, strSecret.size()), strSecret);
}

// application/json, in any case, with parameters (a charset) or none.
bool IsJsonType(string_view type) {
  const string_view media = type.substr(0, type.find(';'));
  const size_t nEnd = media.find_last_not_of(" \t");
  return nEnd != string_view::npos && SameLetters(media.substr(0, nEnd + 1), "application/json");
}

bool CarriesBody(const LiveHttpHead& head) {
  if (head.method() == http::verb::post || head.count(http::field::transfer_encoding) > 0) return true;
  const auto it = head.find(http::field::content_length);
  return it != head.end() && it->value() != "0";
}

}  // namespace

LiveRefusal ScreenLiveRequest(const LiveHttpHead& head, int nPort, const std::string& strSecret) {
  const std::string strOwnHost = "127.0.0.1:" + std::to_string(nPort);
  string_view host, origin, site, type;
  if (!OneValue(head, "Host", host) || host != strOwnHost || !SecretPath(head.target(), strSecret)) {
    return {403, "forbidden"};
  }
  const bool bOneEach = OneValue(head, "Origin", origin) && OneValue(head, "Sec-Fetch-Site", site);
  if (!bOneEach || (!origin.empty() && origin != "http://" + strOwnHost) ||
      (!site.empty() && site != "same-origin" && site != "none") || (head.count("Origin") > 0 && origin.empty())) {
    return {403, "a request from another web origin"};
  }
  if (CarriesBody(head) && (!OneValue(head, "Content-Type", type) || !IsJsonType(type))) {
    return {415, "the request body must be application/json"};
  }
  return {};
}
