// A machine-readable record of the dialog (JSON), written when FRUI_RECORD names a file.
#pragma once
#include <string>

#include "viewer/batch/browse_report.h"

// Writes the whole report to strPath, replacing the file; false with strError when it cannot.
bool WriteBrowseRecord(const BrowseReport& report, const std::string& strPath, std::string& strError);
