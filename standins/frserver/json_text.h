// Writing JSON replies directly as text: quoted strings with minimal escapes, shortest numbers.
#pragma once
#include <string>
#include <string_view>

// Appends the text in quotes; escapes only the quotation mark, the backslash and control
// characters. A byte that begins no well-formed UTF-8 sequence becomes the text "\xNN", as the
// reader writes such bytes of a recording's texts, so that every reply is valid UTF-8.
void AppendJsonString(std::string& strOut, std::string_view text);

// Appends the shortest decimal form that reads back to the same double (or float, when
// bFloat is set and the value is exactly a float). Non-finite values become 0.
void AppendJsonNumber(std::string& strOut, double dValue, bool bFloat);

// Appends a sample value as a JSON text: "" for a missing (NaN) value, else as above in quotes.
void AppendJsonValueText(std::string& strOut, double dValue, bool bFloat);
