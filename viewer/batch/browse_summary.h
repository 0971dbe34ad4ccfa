// The readable account of a browse that the library prints to the terminal.
#pragma once
#include <cstdio>

#include "viewer/batch/browse_report.h"

// The dialog data: placement, settings, groups and the first group's files.
void PrintDialogSummary(const BrowseReport& report, std::FILE* pOut);

// One browse round: group, file, channels, waveforms, charts and the problems met.
void PrintRoundSummary(const BrowseReport& report, std::FILE* pOut);
