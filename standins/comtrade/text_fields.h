// Line and field splitting for the text parts of COMTRADE files, tolerant of the ways recorders write them.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

// The text up to its first 0x1A (end-of-file padding), without a leading UTF-8 byte-order mark.
std::string_view StripPadding(std::string_view text);

// The lines of a text ended by CRLF, LF or a lone CR; the last line may lack its end.
std::vector<std::string_view> SplitLines(std::string_view text);
// The line that begins at nAt, which moves on to the next; false at the end of the text. For
// texts too large for a list of their lines.
bool NextLine(std::string_view text, size_t& nAt, std::string_view& line);

// The text without blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// The comma-separated fields of a line, each without surrounding blanks.
std::vector<std::string_view> SplitFields(std::string_view line);

// The comma-separated fields of a line as they stand, into fields (emptied first, its room kept,
// so that splitting many rows does not allocate per row); answers their number.
size_t SplitRawFields(std::string_view line, std::vector<std::string_view>& fields);

// Whole-field number parsing: blanks around and one leading sign are allowed, nothing else.
bool ParseInt64(std::string_view text, int64_t& nValue);
bool ParseInt(std::string_view text, int& nValue);
bool ParseDouble(std::string_view text, double& dValue);

// A plain decimal ("-0.6966", "12", "+3.5") as nUnits / 10^nDecimals, at most 15 digits in
// all; false for exponent forms and longer texts.
bool ParseDecimalUnits(std::string_view text, int64_t& nUnits, int& nDecimals);

// True when both texts are equal ignoring the case of ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);
