// The table of embedded page files that the build generates from the page sources.
#pragma once
#include <cstddef>

#include "viewer/web/web_assets.h"

extern const WebAsset kWebAssets[];
extern const size_t kWebAssetCount;
