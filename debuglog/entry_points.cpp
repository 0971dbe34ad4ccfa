// The log's writers and filter queries: enabled decision, level filter and each writer's lines.
#include <cstdio>
#include <cstring>

#include "debuglog/debug_log.h"
#include "debuglog/message_write.h"
#include "platform/afx_file.h"
#include "platform/afx_sync.h"

namespace {

// Also the longest format string that a writer with bRefuseLongFormat accepts: 4339 characters
// pass, 4340 are refused.
const size_t kFormatMax = 4339;  // characters of formatted text kept; the buffer holds one more
const char kSectionMarker[] = "    <<<< New Section >>>>\n";

// Holds the object's critical section for a scope.
class CObjectLock {
 public:
  // The writers declare this guard before their CMessageWrite, so on every return the file is
  // flushed and the named mutex released before other threads of this object may enter.
  explicit CObjectLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
  ~CObjectLock() { m_section.Unlock(); }
  CObjectLock(const CObjectLock&) = delete;
  CObjectLock& operator=(const CObjectLock&) = delete;

 private:
  CCriticalSection& m_section;
};

// "[time]", the stamp a timed line starts with.
void WriteTimeStamp(CStdioFile& file, const char* strTime) {
  file.WriteString("[");
  file.WriteString(strTime);
  file.WriteString("]");
}

// "[time] : ", in front of the text of a timed line.
void WriteTimePrefix(CStdioFile& file, const char* strTime) {
  WriteTimeStamp(file, strTime);
  file.WriteString(" : ");
}

}  // namespace

// The sixteen printf-like writers differ only in their row of this table.
#define FR_DEFINE_WRITER(name, level, bTimeStamp, bReload, bRefuseLongFormat)         \
  void CDebugLog::name(const char* fmt, ...) {                                        \
    static const WRITER_KIND kKind = {level, bTimeStamp, bReload, bRefuseLongFormat}; \
    va_list args;                                                                     \
    va_start(args, fmt);                                                              \
    WriteFormatted(kKind, fmt, args);                                                 \
    va_end(args);                                                                     \
  }

// The columns after the name are level, time stamp, reload and long-format refusal. WriteLog is
// the timed writer of level 3, and WriteLogReloadL0 is the only row that refuses a long format.
FR_DEFINE_WRITER(PrintL0, 0, false, false, false)
FR_DEFINE_WRITER(PrintL1, 1, false, false, false)
FR_DEFINE_WRITER(PrintL2, 2, false, false, false)
FR_DEFINE_WRITER(PrintL3, 3, false, false, false)
FR_DEFINE_WRITER(PrintReloadL0, 0, false, true, false)
FR_DEFINE_WRITER(PrintReloadL1, 1, false, true, false)
FR_DEFINE_WRITER(PrintReloadL2, 2, false, true, false)
FR_DEFINE_WRITER(PrintReloadL3, 3, false, true, false)
FR_DEFINE_WRITER(WriteLogL0, 0, true, false, false)
FR_DEFINE_WRITER(WriteLogL1, 1, true, false, false)
FR_DEFINE_WRITER(WriteLogL2, 2, true, false, false)
FR_DEFINE_WRITER(WriteLog, 3, true, false, false)
FR_DEFINE_WRITER(WriteLogReloadL0, 0, true, true, true)
FR_DEFINE_WRITER(WriteLogReloadL1, 1, true, true, false)
FR_DEFINE_WRITER(WriteLogReloadL2, 2, true, true, false)
FR_DEFINE_WRITER(WriteLogReloadL3, 3, true, true, false)

#undef FR_DEFINE_WRITER

// A re-read replaces settings and paths but never m_bEnabled; the caller holds m_csObject.
bool CDebugLog::IsEnabledFor(bool bReload) { return bReload ? LoadConfig() != 0 : m_bEnabled != 0; }

// DebugLevel is normally an upper limit: 1 lets levels 0 and 1 through. The value 6 is a special
// case that passes level 2 alone.
bool CDebugLog::PassesLevel(int nLevel) const {
  if (m_nDebugLevel == 6) return nLevel == 2;
  return nLevel <= m_nDebugLevel;
}

void CDebugLog::WriteFormatted(const WRITER_KIND& kind, const char* fmt, va_list args) {
  CObjectLock guard(m_csObject);
  // The order matters: IsEnabledFor may read debug.ini again, and PassesLevel must then judge by
  // the fresh DebugLevel.
  if (fmt == nullptr || !IsEnabledFor(kind.bReload) || !PassesLevel(kind.nLevel)) return;
  if (kind.bRefuseLongFormat && std::strlen(fmt) > kFormatMax) return;
  // The body is formatted before the lock is taken: other writers need not wait for it.
  char buff[kFormatMax + 1];
  std::memset(buff, 0, sizeof(buff));
  // Longer output is cut: of 5000 characters the first 4339 are kept, followed by the terminating
  // zero.
  std::vsnprintf(buff, sizeof(buff), fmt, args);
  CMessageWrite message(m_pMutex);
  CStdioFile& file = message.m_file;
  // Takes the named mutex and opens the file. On a false answer the destructor of message still
  // releases the mutex.
  if (!BeginWrite(message.m_lock, file, kind.bTimeStamp)) return;
  char strTime[16];
  // Read while the mutex is held, so waiting for another writer does not make the stamp older than
  // the write. The text "09:05:07:0042" takes 13 characters and fits with its zero.
  if (kind.bTimeStamp) FormatTime(strTime, sizeof(strTime));
  if (kind.bTimeStamp) WriteTimePrefix(file, strTime);
  file.WriteString(buff);
  file.WriteString("\n");
}

// Without bReload only the level filter decides here; with it, debug.ini must also enable logging
// at this moment.
void CDebugLog::WriteText(const char* text, int level, int bSection, int bTime, int bReload) {
  CObjectLock guard(m_csObject);
  if ((bReload && !LoadConfig()) || !PassesLevel(level)) return;
  CMessageWrite message(m_pMutex);
  CStdioFile& file = message.m_file;
  if (!BeginWrite(message.m_lock, file, bTime != 0)) return;
  char strTime[16];
  // A timed call writes the marker only when bSection is set, on a stamped line of its own. An
  // untimed call writes it whatever bSection says.
  if (bTime) {
    FormatTime(strTime, sizeof(strTime));
    if (bSection) {
      WriteTimePrefix(file, strTime);
      file.WriteString(kSectionMarker);
    }
  } else {
    file.WriteString(kSectionMarker);
  }
  // Null text ends the message here, after any start banner and section marker.
  if (text == nullptr) return;
  if (bTime) WriteTimePrefix(file, strTime);
  file.WriteString(text);
  file.WriteString("\n");
}

void CDebugLog::WriteLocated(const char* text, int level, const char* file, int line, int bTime, int bReload) {
  CObjectLock guard(m_csObject);
  if ((bReload && !LoadConfig()) || !PassesLevel(level)) return;
  char szLine[24];
  // Formatted before the mutex is requested. The longest int, -2147483648, gives 16 characters,
  // well within the buffer.
  std::snprintf(szLine, sizeof(szLine), "(%d) : ", line);
  CMessageWrite message(m_pMutex);
  CStdioFile& logFile = message.m_file;
  // Null text is tested after BeginWrite, so such a call can still create the file and write the
  // start banner.
  if (!BeginWrite(message.m_lock, logFile, bTime != 0) || text == nullptr) return;
  if (bTime) {
    char strTime[16];
    FormatTime(strTime, sizeof(strTime));
    // The stamp comes without " : " because the location follows directly, as in
    // "[09:05:07:0042]main.cpp(42) : text". Without a file name the line goes on with "(42) : ".
    WriteTimeStamp(logFile, strTime);
  }
  if (file != nullptr && file[0] != '\0') logFile.WriteString(file);
  logFile.WriteString(szLine);
  logFile.WriteString(text);
  logFile.WriteString("\n");
}

// Does not read debug.ini itself: m_bEnabled dates from construction, while m_bDataLog may come
// from a later re-read by another method.
int CDebugLog::IsDataLogOn() {
  CObjectLock guard(m_csObject);
  return (m_bEnabled && m_bDataLog) ? 1 : 0;
}

// Reads debug.ini on every call, so a query also replaces the settings and paths that later writes
// use. It answers 0 when logging is off or the log path cannot be built.
int CDebugLog::IsLevelOn(int level) {
  CObjectLock guard(m_csObject);
  if (!LoadConfig()) return 0;
  return PassesLevel(level) ? 1 : 0;
}
