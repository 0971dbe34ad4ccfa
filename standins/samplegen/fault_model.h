// A synthetic but realistic three-phase fault as a COMTRADE recording: load, fault, clearing.
#pragma once
#include <string>
#include <vector>

#include "standins/comtrade/comtrade_types.h"

struct CFaultScenario {
  std::string m_strStation = "Hillside 220kV";
  std::string m_strDevice = "FR01";
  std::string m_strFaultedPhases = "A";  // "A", "BC", "ABC", ...
  bool m_bToGround = true;
  std::vector<CRateSegment> m_rates = {{4000.0, 1600}};  // rate 0: stamps only
  double m_dStampRate = 4000.0;                          // the sampling when the rates leave time to the stamps
  CComtradeTime m_startTime;
  unsigned m_nNoiseSeed = 1;
};

// Eight analogue channels (phase and residual voltages and currents, in kV and A, primary) and
// eight digital ones (start, trips, breaker auxiliary contacts, reclose). The residual current
// and the start signal carry names outside ASCII.
CComtradeRecording MakeFaultRecording(const CFaultScenario& scenario);

// Only the digital channels of the same event: what a sequence-of-events recorder keeps.
CComtradeRecording MakeEventRecording(const CFaultScenario& scenario);
