// The unit shown beside a channel name on a chart's value axis.
#pragma once
#include <map>
#include <string>

// Units by channel name, from FRUI_UNITS ("UA=kV,IA=A"); names and units are cut of blanks.
std::map<std::string, std::string> ParseUnitTable(const std::string& strList);

// The channel reply carries no unit, so it comes from the operator's table, else from a unit
// written in brackets at the end of the name ("IA (kA)", "P[MW]"); otherwise "" (unknown).
std::string ChannelUnit(const std::string& strName, const std::map<std::string, std::string>& units);
