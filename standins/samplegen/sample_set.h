// The demo's sample data: recorder group folders with recordings in several formats, and the
// model database that lists the groups.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "standins/samplegen/model_db.h"

// The groups of the sample model database, folders or not, in insertion order.
std::vector<CModelGroup> SampleGroups();

// Writes one folder per recorder group below dataDir, the untidy recordings (untidy_set.h), then
// the SQLite database at dbPath unless dbPath is empty. Fills written with the recordings' paths
// relative to dataDir.
bool WriteSampleSet(const std::filesystem::path& dataDir, const std::filesystem::path& dbPath,
                    std::vector<std::string>& written, std::string& strError);
