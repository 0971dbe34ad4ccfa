// Walks the loaded objects, opening each again without loading anything new, and asks for the name.
#include "standins/frhost/loaded_export.h"

#include <dlfcn.h>
#include <link.h>

namespace {

struct CSearch {
  const char* pszName;
  CLoadedExport found;
};

int LookIn(dl_phdr_info* pInfo, size_t, void* pData) {
  CSearch& search = *static_cast<CSearch*>(pData);
  if (pInfo->dlpi_name == nullptr || pInfo->dlpi_name[0] == '\0') return 0;
  void* hLibrary = dlopen(pInfo->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
  if (hLibrary == nullptr) return 0;
  if (void* pfnExport = dlsym(hLibrary, search.pszName)) {
    search.found = {hLibrary, pfnExport};
    return 1;
  }
  dlclose(hLibrary);
  return 0;
}

}  // namespace

CLoadedExport FindLoadedExport(const char* pszName) {
  CSearch search{pszName, {}};
  dl_iterate_phdr(&LookIn, &search);
  return search.found;
}
