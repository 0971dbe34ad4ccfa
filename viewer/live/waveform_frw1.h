// The binary form in which a waveform reply reaches the page ("FRW1").
#pragma once
#include <cstdint>
#include <list>
#include <string>

// Little-endian: "FRW1", int32 interval, uint32 row count, uint32 0; one uint32 value count per
// row; zero padding to a multiple of 8; then each row's values as float64, NaN where a text is
// empty or not a finite number. A row "" has no value, as in the automatic browse's charts. The
// rows are taken: chartRows is empty afterwards.
std::string EncodeWaveformFrw1(std::list<std::string>&& chartRows, int32_t nInterval);
