// BoundsTest: the temporary root, the scripted loopback server and the recording callbacks.
#include "tests/bounds/bounds_fixture.h"

#include <dlfcn.h>

#include <cstring>

#include "support/file_text.h"

namespace {

// An arbitrary non-null window handle; the callbacks below ignore the handle they are given.
const HWND kParentWnd = reinterpret_cast<HWND>(0x2468);

}  // namespace

// The exported callbacks are free functions with no fixture pointer, so they leave their results
// in this one static record.
BOUNDS_DELIVERY& Delivered() {
  static BOUNDS_DELIVERY delivery;
  return delivery;
}

// The user-interface library's callbacks, found by the queries among this program's exports.
extern "C" __attribute__((visibility("default"))) void UpdateFRFileList(std::list<std::string> fileNames, HWND) {
  Delivered().fileNames = fileNames;
}

extern "C" __attribute__((visibility("default"))) void UpdateChannel(std::list<std::string> aiNames,
                                                                     std::list<std::string> diNames,
                                                                     FR_CHANNEL_INFO channelInfo, HWND) {
  BOUNDS_DELIVERY& delivery = Delivered();
  // Counted so that a delivery of empty lists still differs from no call.
  ++delivery.nChannelCalls;
  delivery.aiNames = aiNames;
  delivery.diNames = diNames;
  delivery.channelInfo = channelInfo;
}

extern "C" __attribute__((visibility("default"))) void UpdateChart(std::list<std::string> chartRows, int32_t, HWND) {
  Delivered().chartRows = chartRows;
}

BoundsTest::BoundsTest()
    : m_server([this](httplib::Server& svr) {
        // The captured path segment is the request name: a POST to /getFileInfo is stored and
        // answered under "getFileInfo".
        svr.Post(R"(/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
          // The handler runs on a server thread while the test thread may be in SetReply or
          // LastRequest.
          std::lock_guard<std::mutex> lock(m_mutex);
          m_requests[req.matches[1]] = req.body;
          // A name without a scripted reply gets an empty body.
          res.set_content(m_replies[req.matches[1]], "application/json");
        });
      }) {
  // The record outlives each fixture, so an earlier test's deliveries are dropped here.
  Delivered() = BOUNDS_DELIVERY();
  std::filesystem::create_directories(m_root.Path() / "log");
  m_root.WriteCfg("debug.ini", "[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\n");
  WriteSettings("");
  m_pPlug = std::make_unique<CPlugFaultRecord>("bounds");
  m_pPlug->m_hParentWnd = kParentWnd;
  // A null path opens the running program itself, which is how FindUIExport reaches the callbacks
  // above.
  m_pPlug->m_hUILib = reinterpret_cast<HMODULE>(dlopen(nullptr, RTLD_NOW));
}

// Destroys the plug while the server and the temporary root still exist, whatever the member
// order.
BoundsTest::~BoundsTest() { m_pPlug.reset(); }

void BoundsTest::SetReply(const std::string& strRequestName, const std::string& strBody) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies[strRequestName] = strBody;
}

std::string BoundsTest::LastRequest(const std::string& strRequestName) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Empty when no such request has arrived.
  return m_requests[strRequestName];
}

std::string BoundsTest::LogText() const {
  return ReadFileText(m_root.Path() / "log" / "FAULTRECORD" / "plugin_FR.log");
}

void BoundsTest::WriteSettings(const std::string& strExtra) {
  // strExtra continues the [General] section unless it opens its own.
  m_root.WriteCfg("FaultRecordSet.ini",
                  "[General]\nIP=127.0.0.1\nPort=" + std::to_string(m_server.Port()) + "\nTimeout=10\n" + strExtra);
}

bool HoldsPadded(const char* pField, size_t nSize, const std::string& strText) {
  // Text as long as the field leaves no room for the terminator: 64 bytes hold at most 63.
  if (strText.size() >= nSize || std::memcmp(pField, strText.data(), strText.size()) != 0) return false;
  for (size_t i = strText.size(); i < nSize; ++i) {
    if (pField[i] != '\0') return false;
  }
  return true;
}
