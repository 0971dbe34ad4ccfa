// Recordings whose details and sample times are known exactly, for the details request's tests,
// the viewer's tests and the browser test.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// A recording with three rate segments (1200, 4800 and 600 Hz), 60 Hz line frequency and a
// trigger 50 ms after its start; see known_recordings.cpp for every value.
constexpr char kThreeRateName[] = "KNOWN_3RATE_60HZ";
// A recording timed by its stamps only (no rate), as a .cff.
constexpr char kStampsName[] = "KNOWN_STAMPS";
// A recording sampled at 100 Hz for a 50 Hz line: two samples per cycle, 20 s long.
constexpr char kLowRateName[] = "KNOWN_100HZ";

// Writes the three recordings into the folder dir (a group folder); written gets the file names
// (KNOWN_3RATE_60HZ.cfg, KNOWN_STAMPS.cff, KNOWN_100HZ.cfg).
bool WriteKnownRecordings(const std::filesystem::path& dir, std::vector<std::string>& written, std::string& strError);

// Seconds from the first sample to sample nSample (1-based) of the three-rate recording.
double ThreeRateSampleTime(int nSample);
// Seconds from the first sample to sample nSample (1-based) of the stamps-only recording.
double StampsSampleTime(int nSample);
