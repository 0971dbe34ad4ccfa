// The unit shown beside a channel name on a chart's value axis.
#pragma once
#include <string>

// The channel reply carries no unit, so it is taken from the name: a unit written in brackets at
// the end ("IA (kA)", "P[MW]") wins; otherwise the protection engineers' naming habit of a
// leading I for currents (A) and U or V for voltages (V); otherwise no unit ("").
std::string ChannelUnit(const std::string& strName);
