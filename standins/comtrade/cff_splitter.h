// Splitting a COMTRADE 2013 single file (.cff) into its configuration, information, header and data.
#pragma once
#include <string>
#include <string_view>

struct CCffSections {
  std::string_view m_cfg, m_inf, m_hdr, m_dat;
  bool m_bHasCfg = false, m_bHasDat = false;
  int m_nCfgFirstLine = 1;  // the file's line number of the configuration's first line
};

// Finds the sections by their "--- file type: ... ---" lines, however loosely written. A binary data section takes the
// byte count its line gives (or the rest of the file), so data bytes are never read as lines.
bool SplitCff(std::string_view file, CCffSections& sections, std::string& strError);
