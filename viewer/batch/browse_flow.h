// The browse that ShowDialog runs: groups, files, a file's channels, the waveforms of chosen channels.
#pragma once
#include <list>
#include <string>

#include "viewer/batch/browse_options.h"
#include "viewer/exports/ui_session.h"

// Copies what ShowDialog was given into the session's report; null pointers give empty parts.
void TakeDialogData(UiSession& session, const UI_PARAM* pParam, FR_GROUP_TABLE* pGroupTable,
                    const std::list<std::string>& fileNames, const std::list<std::string>& chartColors,
                    int32_t gridLineVisible, const char* pszBkColor, CPlugFaultRecord* pPlug);

// True when the browse read anything from the server: a group's files, a file's channels or a
// waveform.
bool BrowseReadFromServer(const BrowseReport& report);

// One round of the browse through the queries of the group table; each answer arrives in its
// update callback, nested inside the query. Everything met goes into session.report.
void RunBrowseRound(UiSession& session, const BrowseOptions& opts, IBrowseChooser& chooser);
