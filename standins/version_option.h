// --version, which every program answers with the project version when it is the only argument.
#pragma once
#include <cstdio>
#include <cstring>

#include "fr_version.h"

// True, after printing "<program> <version>" to standard output, when the command line is
// just --version. Only there: elsewhere "--version" may be the value of another option.
inline bool AnswerVersion(const char* pszProgram, int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
  std::printf("%s %s\n", pszProgram, FR_VERSION);
  return true;
}
