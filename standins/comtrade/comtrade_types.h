// The content of one COMTRADE recording: its configuration and its samples, channel by channel.
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

enum class ComtradeRevision { Rev1991 = 1991, Rev1999 = 1999, Rev2013 = 2013 };

enum class ComtradeFormat { Ascii, Binary, Binary32, Float32 };

// A date and time as the configuration writes it; the fraction keeps its own number of digits.
struct CComtradeTime {
  int m_nYear = 0, m_nMonth = 0, m_nDay = 0;
  int m_nHour = 0, m_nMinute = 0, m_nSecond = 0;
  int64_t m_nFraction = 0;
  int m_nFractionDigits = 6;
};

struct CAnalogChannel {
  int m_nIndex = 0;
  std::string m_strName, m_strPhase, m_strCircuit, m_strUnit;
  double m_dA = 1.0, m_dB = 0.0, m_dSkew = 0.0;
  double m_dMin = 0.0, m_dMax = 0.0;  // limits of the stored (unscaled) values
  bool m_bRangeDeclared = false;      // min and max were given, readable, min below max
  bool m_bScaleKnown = true;          // a and b were readable: without them no value can be shown
  double m_dPrimary = 1.0, m_dSecondary = 1.0;
  char m_chPS = 'P';  // whether a·x+b gives primary ('P') or secondary ('S') values
  // a and b as whole numbers of 10^-m_nDecimals when both are short decimals (-1 otherwise), so
  // that a·x+b can be computed exactly and rounded once, as the decimal factors mean it.
  int m_nDecimals = -1;
  int64_t m_nAUnits = 0, m_nBUnits = 0;
  int64_t m_nExactRawLimit = 0;  // stored values up to this size keep a·x+b exact
};

struct CDigitalChannel {
  int m_nIndex = 0;
  std::string m_strName, m_strPhase, m_strCircuit;
  int m_nNormalState = 0;
};

// One sampling rate up to a cumulative last sample number (1-based, as the file counts).
struct CRateSegment {
  double m_dRate = 0.0;
  int64_t m_nEndSample = 0;
};

struct CComtradeConfig {
  std::string m_strStation, m_strDevice;
  ComtradeRevision m_revision = ComtradeRevision::Rev1991;
  int m_nRevisionYear = 0;  // as written; 0 when the line has none
  std::vector<CAnalogChannel> m_analogs;
  std::vector<CDigitalChannel> m_digitals;
  double m_dLineFrequency = 0.0;
  bool m_bLineFrequencyRead = false;  // the line gave a number: 0 above means "not given" otherwise
  std::vector<CRateSegment> m_rates;  // a single segment of rate 0 means: time from the stamps
  CComtradeTime m_startTime, m_triggerTime;
  bool m_bTriggerRead = false;  // false: the trigger line was unreadable and m_triggerTime is the start
  ComtradeFormat m_format = ComtradeFormat::Ascii;
  double m_dTimeMult = 1.0;
  std::string m_strTimeCode, m_strLocalCode, m_strTmqCode;
  int m_nLeapSecond = 0;

  // Number of samples the configuration announces; 0 when it leaves that to the data file.
  int64_t AnnouncedSamples() const { return m_rates.empty() ? 0 : m_rates.back().m_nEndSample; }
  // True when sample times come from the time stamps of the data file.
  bool TimeFromStamps() const { return m_rates.empty() || m_rates.front().m_dRate <= 0.0; }
  // Time stamps count nanoseconds when the start time carries nine fraction digits.
  double StampUnitMicroseconds() const { return m_startTime.m_nFractionDigits > 6 ? 0.001 : 1.0; }
};

// A stamp that is absent or unreadable. Real stamps may be negative too, but never this low.
constexpr int64_t kMissingStamp = INT64_MIN;
// A digital state that is absent or unreadable in its row.
constexpr uint8_t kMissingState = 0xFF;

struct CComtradeRecording {
  CComtradeConfig m_config;
  size_t m_nSamples = 0;
  std::vector<int64_t> m_timeStamps;                  // raw stamps, kMissingStamp where absent
  std::vector<std::vector<double>> m_analogValues;    // a·x+b per channel; NaN where missing
  std::vector<std::vector<uint8_t>> m_digitalValues;  // 0 or 1 per channel; kMissingState where missing
  bool m_bFloatValues = false;                        // FLOAT32 data: each value is exactly a float
  // When the stamps carry the time: why the first two samples have none (so no interval can be
  // given), naming the row; empty when they have.
  std::string m_strTimingFault;
  // Whole rows the data hold past the sample count the configuration announces, left unread.
  size_t m_nRowsLeft = 0;
};
