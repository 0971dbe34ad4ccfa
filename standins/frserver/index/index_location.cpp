// The default index file in the server's state folder.
#include "standins/frserver/index/index_location.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string StateFolder() {
  if (const char* pszState = std::getenv("STATE_DIRECTORY"); pszState && *pszState) {
    const std::string strState = pszState;
    // The variable may list several folders parted by colons: "/var/lib/a:/var/lib/b" gives
    // "/var/lib/a". Without a colon, find answers npos and the whole text is taken.
    return strState.substr(0, strState.find(':'));
  }
  // A relative path is passed over, since it would make the index's place depend on the working
  // directory.
  if (const char* pszXdg = std::getenv("XDG_STATE_HOME"); pszXdg && *pszXdg == '/') {
    return std::string(pszXdg) + "/frserver";
  }
  if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome == '/') {
    return std::string(pszHome) + "/.local/state/frserver";
  }
  return std::string();
}

// FNV-1a, 64 bits: short, stable between runs and builds.
uint64_t HashOf(const std::string& strText) {
  uint64_t nHash = 14695981039346656037ull;
  // The bytes must be taken as unsigned: sign-extended ones would give another hash, and so
  // another file, for paths with bytes above 127.
  for (unsigned char ch : strText) nHash = (nHash ^ ch) * 1099511628211ull;
  return nHash;
}

}  // namespace

std::string DefaultIndexFile(const std::string& strDataDir, std::string& strError) {
  const std::string strFolder = StateFolder();
  if (strFolder.empty()) {
    strError = "no state folder (STATE_DIRECTORY, XDG_STATE_HOME or HOME) for the index; give --index FILE";
    return std::string();
  }
  std::error_code ec;
  fs::create_directories(strFolder, ec);
  // create_directories also answers false when the folder was already there, so the error code is
  // tested instead.
  if (ec || !fs::is_directory(strFolder, ec)) {
    strError = "cannot make the state folder " + strFolder + " for the index; give --index FILE";
    return std::string();
  }
  // This also resets the mode of a folder that existed before.
  fs::permissions(strFolder, fs::perms::owner_all, fs::perm_options::replace, ec);
  // A path through a link and the direct path give the same hash, and so share one index. If the
  // path cannot be resolved, the text as given is hashed.
  const fs::path canonical = fs::weakly_canonical(strDataDir, ec);
  char szName[48];
  std::snprintf(szName, sizeof szName, "index-%016llx.sqlite",
                static_cast<unsigned long long>(HashOf(ec ? strDataDir : canonical.string())));
  return (fs::path(strFolder) / szName).string();
}
