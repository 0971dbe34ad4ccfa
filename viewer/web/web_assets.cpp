// Looks up an embedded page file by the name the page asks for.
#include "viewer/web/web_assets.h"

#include "viewer/web/web_asset_table.h"

const WebAsset* FindWebAsset(const std::string& strName) {
  for (size_t i = 0; i < kWebAssetCount; ++i) {
    if (strName == kWebAssets[i].pszPath) return &kWebAssets[i];
  }
  return nullptr;
}
