// Display settings: the user-interface library's name, grid lines, background and chart colours.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/path_sep.h"
#include "platform/read_conf.h"
#include "plugin/faultrecordplug.h"

namespace {

// More chart colours than any dialog draws; a larger "ChartNum" reads only this many.
const int kMaxChartNum = 1024;

// Fills filename with the settings file below pszRoot. A path that does not fit is left
// empty, so that every key takes its default instead of a cut path naming another file.
void BuildSettingsPath(char (&filename)[256], const char* pszRoot) {
  memset(filename, 0, sizeof(filename));
  int nLen = snprintf(filename, sizeof(filename), "%s%s", pszRoot, FR_PATH_SEP "cfg" FR_PATH_SEP "FaultRecordSet.ini");
  if (nLen < 0 || static_cast<size_t>(nLen) >= sizeof(filename)) memset(filename, 0, sizeof(filename));
}

}  // namespace

void CPlugFaultRecord::ReadDisplaySettings() {
  // An empty root counts as unset: it would name the settings below the file system's root.
  const char* pszRoot = getenv("KXROOT");
  if (pszRoot == nullptr || pszRoot[0] == '\0') return;

  char filename[256];
  BuildSettingsPath(filename, pszRoot);
  CReadConf readconf;

  memset(m_chUILibrary, 0, sizeof(m_chUILibrary));
  size_t nNameLen = readconf.ReadString("General", "UILibrary", m_chUILibrary, filename, "faultRecorduid.dll");
  m_bUILibraryCut = nNameLen >= sizeof(m_chUILibrary);

  m_gridLineVisible = static_cast<int32_t>(readconf.ReadLong("General", "GridLineVisible", filename, "1"));

  memset(m_chBKColor, 0, sizeof(m_chBKColor));
  readconf.ReadString("General", "BKColor", m_chBKColor, filename, "7,54,80");

  m_chartColorList.clear();
  long nRead = readconf.ReadLong("ChartColor", "ChartNum", filename, "0");
  int nChartNum = nRead > kMaxChartNum ? kMaxChartNum : static_cast<int>(nRead);
  for (int nChart = 1; nChart <= nChartNum; ++nChart) {
    char sectionName[16];
    char chColor[24];
    memset(sectionName, 0, sizeof(sectionName));
    snprintf(sectionName, sizeof(sectionName), "Chart%d", nChart);
    memset(chColor, 0, sizeof(chColor));
    readconf.ReadString("ChartColor", sectionName, chColor, filename, "192,192,192");
    m_chartColorList.push_back(chColor);
  }
}
