// The rows of one model-database select as the backends hand them to CKX_DBOption.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CCell {
  bool bNull = true;
  int64_t nValue = 0;  // the cell read as an integer, as SQLite converts a text
  std::string strText;
};
typedef std::vector<std::vector<CCell>> CRows;
