// The window framework's string: a byte string that owns its text.
#pragma once
#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* psz) : m_str(psz ? psz : "") {}
  CString& operator=(const char* psz) {
    m_str = psz ? psz : "";
    return *this;
  }
  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  operator const char*() const { return m_str.c_str(); }

 private:
  std::string m_str;
};
