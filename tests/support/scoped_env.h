// An environment variable set (or removed) for a scope, its earlier value put back at the end.
#pragma once
#include <stdlib.h>

#include <optional>
#include <string>

class CScopedEnv {
 public:
  // With no value the variable is removed for the scope.
  CScopedEnv(const char* pszName, std::optional<std::string> value) : m_strName(pszName) {
    if (const char* pszOld = getenv(pszName)) m_old = pszOld;
    Apply(value);
  }
  // A null value removes the variable for the scope.
  CScopedEnv(const char* pszName, const char* pszValue)
      : CScopedEnv(pszName, pszValue != nullptr ? std::optional<std::string>(pszValue) : std::nullopt) {}
  ~CScopedEnv() { Apply(m_old); }
  CScopedEnv(const CScopedEnv&) = delete;
  CScopedEnv& operator=(const CScopedEnv&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(m_strName.c_str(), value->c_str(), 1);
    } else {
      unsetenv(m_strName.c_str());
    }
  }
  std::string m_strName;
  std::optional<std::string> m_old;
};
