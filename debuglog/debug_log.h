// The module's diagnostic log: settings from debug.ini, one text file with numbered backups,
// written message by message under a system-wide named mutex.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/afx_sync.h"

class CStdioFile;

#if defined(__GNUC__)
#define FR_PRINTF_LIKE(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define FR_PRINTF_LIKE(fmt, first)
#endif

class CDebugLog {
 public:
  // The module name is the INI section and the log subfolder; both names are cut to 63 characters.
  CDebugLog(const char* pszModule, const char* pszFileName);
  ~CDebugLog();
  CDebugLog(const CDebugLog&) = delete;
  CDebugLog& operator=(const CDebugLog&) = delete;

  // Configuration lookup: 1 when debug.ini enables logging and the paths are built, else 0.
  // The writers call these under the object's lock; callers from outside must not overlap a writer.
  int LoadConfig();
  int ReadSettings(const char* file);
  int BuildLogPath(int bFoundUnderRoot);
  // Moves a full log file to a backup name; runs under the named mutex. 1 when it moved the file.
  int RotateIfFull();

  // printf-like writers. PrintL*: no time stamp; WriteLog*: "[time] : " before each line;
  // *Reload*: debug.ini is read again on every call in place of the state fixed at construction.
  void PrintL0(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void PrintL1(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void PrintL2(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void PrintL3(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void PrintReloadL0(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void PrintReloadL1(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void PrintReloadL2(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void PrintReloadL3(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLogL0(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLogL1(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLogL2(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLog(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLogReloadL0(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLogReloadL1(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLogReloadL2(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);
  void WriteLogReloadL3(const char* fmt, ...) FR_PRINTF_LIKE(2, 3);

  // Plain-text writers; text may be null.
  void WriteText(const char* text, int level, int bSection, int bTime, int bReload);
  void WriteLocated(const char* text, int level, const char* file, int line, int bTime, int bReload);

  int IsDataLogOn();
  int IsLevelOn(int level);

  // One row of the printf-like writers' table.
  struct WRITER_KIND {
    int nLevel;
    bool bTimeStamp;
    bool bReload;
    bool bRefuseLongFormat;
  };

 private:
  void WriteFormatted(const WRITER_KIND& kind, const char* fmt, va_list args);
  bool IsEnabledFor(bool bReload);
  bool PassesLevel(int nLevel) const;
  bool BeginWrite(CSingleLock& lock, CStdioFile& file, bool bDateLine);
  bool OpenIfNotFull(CStdioFile& file);
  bool FindFreeBackup(char* sBacFile, int nSize, int nCount);
  void DeleteBackups();

  char m_szMutexName[64];
  CMutex* m_pMutex;
  char m_szModule[64];
  char m_szFileName[64];
  char m_szLogDir[512];
  char m_szLogPath[512];
  int32_t m_bFirstWrite;
  int32_t m_nMaxFiles;
  int32_t m_nMaxFileSize;
  int32_t m_bEnabled;
  int32_t m_nDebugLevel;
  int32_t m_bDataLog;
  int32_t m_nOnlyLogRTUNo;
  int32_t m_nDataLogType;
  int32_t m_nStatisticsCount;
  // Serialises this object's threads: a re-read never changes a path under another thread's write.
  CCriticalSection m_csObject;
};

// Free helpers of the log; each answers in its return value and never writes past size bytes.
int FormatDate(char* buffer, int size);
int FormatTime(char* buffer, int size);
int PathExists(const char* name);
int GetHostDirectory(char* buffer, int size);
int EnsureDirectory(const char* path);
