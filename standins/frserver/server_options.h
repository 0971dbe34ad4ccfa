// The command line of frserver.
#pragma once
#include <string>

#include "standins/frserver/fr_server.h"

enum class OptionsOutcome { Run, Help, Invalid };

// Reads the arguments into options; on Invalid strError says what is wrong.
OptionsOutcome ParseServerOptions(int argc, char** argv, CServerOptions& options, std::string& strError);

// The --help text.
std::string ServerUsage();
