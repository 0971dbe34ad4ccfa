// The sample model database: recorder groups in the table the plug-in's catalogue reads.
#pragma once
#include <string>
#include <vector>

struct CModelGroup {
  int m_nGroupNo = 0;
  std::string m_strCode, m_strDesc;
  int m_nDevTypeId = 201;
};

// Creates the database file anew from the model schema and inserts the groups.
bool WriteModelDatabase(const std::string& strPath, const std::vector<CModelGroup>& groups, std::string& strError);
