// A separate process that writes through a CDebugLog: debuglog_child MODULE FILE COUNT TAG.
// Writes COUNT messages "TAG <i> <payload>", each with a payload that tells if it arrived whole.
#include <cstdlib>
#include <string>

#include "debuglog/debug_log.h"
#include "tests/debuglog/child_payload.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  int nCount = std::atoi(argv[3]);
  CDebugLog* pLog = new CDebugLog(argv[1], argv[2]);
  for (int i = 0; i < nCount; ++i) {
    pLog->WriteLog("%s %d %s", argv[4], i, ChildPayload(i).c_str());
  }
  delete pLog;
  return 0;
}
