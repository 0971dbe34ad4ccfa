// Where the index file lives when the command line names none.
#pragma once
#include <string>

// The state folder: $STATE_DIRECTORY (systemd's StateDirectory=, its first folder), else
// $XDG_STATE_HOME/frserver, else $HOME/.local/state/frserver; made (mode 0700) when missing. The
// file is index-<hash of the data folder's canonical path>.sqlite, so that servers of other
// folders keep other files. Empty with the reason when there is no such folder or it cannot be made.
std::string DefaultIndexFile(const std::string& strDataDir, std::string& strError);
