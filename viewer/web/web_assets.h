// The live viewer's page files, embedded into the library at build time.
#pragma once
#include <cstddef>
#include <string>

struct WebAsset {
  const char* pszPath;         // the name the page asks for, e.g. "ui/app.js"
  const char* pszContentType;  // the HTTP Content-Type to answer with
  const unsigned char* pData;
  size_t nSize;
};

// The page's files by name ("index.html", "ui/app.js", "analysis/sequence.js", "uPlot.iife.min.js"...);
// null when there is none of that name.
const WebAsset* FindWebAsset(const std::string& strName);
