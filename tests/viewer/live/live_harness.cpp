// Loads faultRecorduid.dll with dlopen and plays the plug-in's part, from any thread.
#include "live_harness.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The library treats the plug-in pointer as opaque here: Show passes the harness itself under that
// type, and the static callbacks turn it back with this cast. It is not used as a real
// CPlugFaultRecord in this file.
CLiveHarness* HarnessOf(CPlugFaultRecord* pPlug) { return reinterpret_cast<CLiveHarness*>(pPlug); }

// Standard output of the process caught in a file for a scope.
class CCaughtStdout {
 public:
  CCaughtStdout() : m_pFile(std::tmpfile()) {
    // Text buffered before the capture must go to the old output; without this flush it would end
    // up in the file.
    std::fflush(stdout);
    m_fdSaved = dup(1);
    // When no temporary file could be made, output keeps its old target and Text returns an empty
    // string.
    if (m_pFile != nullptr) dup2(fileno(m_pFile), 1);
  }
  ~CCaughtStdout() {
    Restore();
    if (m_pFile != nullptr) std::fclose(m_pFile);
  }
  CCaughtStdout(const CCaughtStdout&) = delete;
  CCaughtStdout& operator=(const CCaughtStdout&) = delete;

  std::string Text() {
    // Restoring first flushes what is still buffered into the file, so the capture ends with the
    // first call of Text.
    Restore();
    std::string strText;
    if (m_pFile == nullptr) return strText;
    std::rewind(m_pFile);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, m_pFile)) > 0) strText.append(buf, n);
    return strText;
  }

 private:
  void Restore() {
    // The value -1 marks the work as done, so the destructor may call this again after Text.
    if (m_fdSaved < 0) return;
    // This flush must come while descriptor 1 still points at the file, or the last text would
    // reach the real output instead.
    std::fflush(stdout);
    dup2(m_fdSaved, 1);
    close(m_fdSaved);
    m_fdSaved = -1;
  }
  std::FILE* m_pFile;
  int m_fdSaved = -1;
};

}  // namespace

CLiveHarness::CLiveHarness() {
  table.pfnGetFRFileByGroupCode = &CLiveHarness::GetFRFileByGroupCode;
  table.pfnGetChannelInofByFileName = &CLiveHarness::GetChannelInofByFileName;
  table.pfnGetFRFileDetail = &CLiveHarness::GetFRFileDetail;
  PointServerAt(m_refusing.Port());
}

void CLiveHarness::PointServerAt(int nPort, int nTimeoutSeconds) {
  WriteServerSettings("[General]\nIP=127.0.0.1\nPort=" + std::to_string(nPort) +
                      "\nTimeout=" + std::to_string(nTimeoutSeconds) + "\n");
}

void CLiveHarness::WriteServerSettings(const std::string& strIni) { m_root.WriteCfg("FaultRecordSet.ini", strIni); }

CLiveHarness::~CLiveHarness() {
  // A query held in Enter cannot return until the gate opens, so the gate opens before any dialog
  // is closed.
  Open();
  // The loop walks a copy because Close erases the handle from m_shown, which would invalidate the
  // iterator in use.
  for (HWND hWnd : std::set<HWND>(m_shown)) Close(hWnd);
}

// The leading :: in the body selects the free function; the bare name would find this member
// first.
void CLiveHarness::AddGroup(const std::string& strCode, const std::string& strDesc, int32_t nNumber) {
  ::AddGroup(table, strCode, strDesc, nNumber);
}

void CLiveHarness::AddAnalogue(const std::string& strName, float fMin, float fMax) {
  answers.AddAnalogue(strName, fMin, fMax);
}

bool CLiveHarness::Show(HWND hWnd, LiveAddress& address, const std::list<std::string>& firstFiles,
                        std::string* pOutput) {
  UI_PARAM param = {hWnd, 10, 20, 800, 600};
  CCaughtStdout caught;
  m_lib.Export<PFN_SHOWDIALOG>("ShowDialog")(&param, &table, firstFiles, {"255,0,0", "0,255,0"}, 1, "7,54,80",
                                             reinterpret_cast<CPlugFaultRecord*>(this));
  // The window is noted before the address is looked for, so the destructor closes it even when
  // Show returns false.
  m_shown.insert(hWnd);
  std::string strOutput = caught.Text();
  if (pOutput != nullptr) *pOutput = strOutput;
  return FindLiveAddress(strOutput, address);
}

std::string CLiveHarness::Close(HWND hWnd) {
  CCaughtStdout caught;
  m_lib.Export<PFN_CLOSEDIALOG>("CloseDialog")(hWnd);
  m_shown.erase(hWnd);
  return caught.Text();
}

void CLiveHarness::Hold() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bHeld = true;
}

void CLiveHarness::Open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bHeld = false;
  m_changed.notify_all();
}

// Waiting releases the mutex, which lets Enter set m_bQueryHeld. Call Hold before the query
// starts, since only a held query ends this wait.
void CLiveHarness::WaitForHeldQuery() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_bQueryHeld; });
}

std::vector<std::string> CLiveHarness::Events() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_events;
}

size_t CLiveHarness::Queries() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A finished query leaves two events, its start and its end. One still running adds only its
  // start, so three events count as one query.
  return m_events.size() / 2;
}

int CLiveHarness::MostAtOnce() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nMostAtOnce;
}

void CLiveHarness::Enter(const std::string& strName) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_events.push_back("+" + strName);
  // The running count rises before it is compared: two overlapping queries give 1, then 2, and
  // MostAtOnce reports 2 even after both have left.
  m_nMostAtOnce = std::max(m_nMostAtOnce, ++m_nAtOnce);
  if (m_bHeld) {
    m_bQueryHeld = true;
    m_changed.notify_all();
    // The wait gives up the mutex, so other queries can enter, and Open can take the lock, while
    // this one is held.
    m_changed.wait(lock, [this] { return !m_bHeld; });
  }
}

void CLiveHarness::Leave(const std::string& strName) {
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_nAtOnce;
  m_events.push_back("-" + strName);
}

void CLiveHarness::GetFRFileByGroupCode(const char* groupCode, CPlugFaultRecord* pPlug) {
  CLiveHarness* pSelf = HarnessOf(pPlug);
  pSelf->Enter(std::string("files ") + groupCode);
  // With bAnswerFiles off, no update call is made at all. A group without an entry still gets a
  // call, with an empty list. The update runs between Enter and Leave, so the delivery counts as
  // part of the query.
  if (pSelf->answers.bAnswerFiles) {
    auto it = pSelf->answers.filesByGroup.find(groupCode);
    pSelf->m_lib.Export<PFN_UPDATEFRFILELIST>(
        "UpdateFRFileList")(it == pSelf->answers.filesByGroup.end() ? std::list<std::string>() : it->second,
                            reinterpret_cast<HWND>(0x1001));
  }
  pSelf->Leave(std::string("files ") + groupCode);
}

void CLiveHarness::GetChannelInofByFileName(const char* fileName, const char*, CPlugFaultRecord* pPlug) {
  CLiveHarness* pSelf = HarnessOf(pPlug);
  pSelf->Enter(std::string("channels ") + fileName);
  if (pSelf->answers.bAnswerChannels) {
    pSelf->m_lib.Export<PFN_UPDATECHANNEL>("UpdateChannel")(pSelf->answers.aiNames, pSelf->answers.diNames,
                                                            pSelf->answers.channelInfo, reinterpret_cast<HWND>(0x1001));
  }
  pSelf->Leave(std::string("channels ") + fileName);
}

void CLiveHarness::GetFRFileDetail(const char* fileName, const char*, std::list<std::string> channelNames, int32_t,
                                   CPlugFaultRecord* pPlug) {
  CLiveHarness* pSelf = HarnessOf(pPlug);
  pSelf->Enter(std::string("waveform ") + fileName);
  if (pSelf->answers.bAnswerCharts) {
    // Rows are picked for the channels asked for, while the channel type is ignored. The reply
    // names window 0x1001, whichever window was shown.
    pSelf->m_lib.Export<PFN_UPDATECHART>("UpdateChart")(pSelf->answers.RowsFor(channelNames), pSelf->answers.nInterval,
                                                        reinterpret_cast<HWND>(0x1001));
  }
  pSelf->Leave(std::string("waveform ") + fileName);
}
