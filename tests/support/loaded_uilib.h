// The user-interface library loaded with dlopen by a test that plays the plug-in's part, and the
// group table such a test fills for it.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ui_contract.h"

class CLoadedUiLib {
 public:
  explicit CLoadedUiLib(const char* pszPath) : m_hLib(dlopen(pszPath, RTLD_NOW | RTLD_LOCAL)) {}
  ~CLoadedUiLib() {
    if (m_hLib != nullptr) dlclose(m_hLib);
  }
  CLoadedUiLib(const CLoadedUiLib&) = delete;
  CLoadedUiLib& operator=(const CLoadedUiLib&) = delete;

  bool Loaded() const { return m_hLib != nullptr; }
  template <typename T>
  T Export(const char* pszName) const {
    return reinterpret_cast<T>(dlsym(m_hLib, pszName));
  }

 private:
  void* m_hLib;
};

// Adds a group to the table given to ShowDialog.
inline void AddGroup(FR_GROUP_TABLE& table, const std::string& strCode, const std::string& strDesc, int32_t nNumber) {
  FR_GROUP& group = table.groups[table.count++];
  std::strncpy(group.code, strCode.c_str(), sizeof(group.code) - 1);
  std::strncpy(group.desc, strDesc.c_str(), sizeof(group.desc) - 1);
  group.number = nNumber;
}
