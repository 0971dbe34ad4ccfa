// Sample recordings as untidy as real recorders write them, in a group the model database does
// not list: the server serves them, the demo's browse never reaches them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// The folder of the untidy recordings below the data folder.
extern const char kUntidyGroup[];

// Writes the untidy recordings below dataDir/kUntidyGroup and adds their paths, relative to
// dataDir, to written: negative stamps beside a sampling rate, short channel lines, a loosely
// marked single file, and the missing-value marker of each revision.
bool WriteUntidySet(const std::filesystem::path& dataDir, std::vector<std::string>& written, std::string& strError);
