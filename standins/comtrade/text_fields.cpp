// Line and field splitting for the text parts of COMTRADE files.
#include "standins/comtrade/text_fields.h"

#include <charconv>
#include <climits>

// The first 0x1A ends the text wherever it stands, so rows after it are dropped too.
std::string_view StripPadding(std::string_view text) {
  const size_t nEnd = text.find('\x1a');
  if (nEnd != std::string_view::npos) text = text.substr(0, nEnd);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// An end of line as the last byte opens no further line: "a\n" gives just "a", because nAt has
// then reached the size of the text. Empty lines in between are returned as empty views.
bool NextLine(std::string_view text, size_t& nAt, std::string_view& line) {
  if (nAt >= text.size()) return false;
  const size_t nEnd = text.find_first_of("\r\n", nAt);
  if (nEnd == std::string_view::npos) {
    line = text.substr(nAt);
    nAt = text.size();
    return true;
  }
  line = text.substr(nAt, nEnd - nAt);
  nAt = nEnd + 1;
  // CR followed by LF counts as one end; without this step each CRLF would yield an extra empty
  // line.
  if (text[nEnd] == '\r' && nAt < text.size() && text[nAt] == '\n') ++nAt;
  return true;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t nAt = 0;
  std::string_view line;
  while (NextLine(text, nAt, line)) lines.push_back(line);
  return lines;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An empty field is kept, so positions stay fixed: "1,,3" gives three fields, and an empty line
// gives one empty field. The views point into the caller's text and last only as long as it does.
size_t SplitRawFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  size_t nStart = 0;
  for (;;) {
    const size_t nComma = line.find(',', nStart);
    // At the last field nComma is npos, and substr cuts the huge count down to what is left.
    fields.push_back(line.substr(nStart, nComma - nStart));  // the last field runs to the end
    if (nComma == std::string_view::npos) break;
    nStart = nComma + 1;
  }
  return fields.size();
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  SplitRawFields(line, fields);
  for (std::string_view& field : fields) field = TrimBlanks(field);
  return fields;
}

// The field ready for std::from_chars: trimmed, with a leading '+' removed. A sign after the
// '+' ("+-1") makes it no number: empty.
static std::string_view NumberText(std::string_view text) {
  text = TrimBlanks(text);
  // std::from_chars accepts '-' but not '+', hence the removal. A lone "+" stays and is refused
  // there.
  if (text.size() > 1 && text.front() == '+') {
    text.remove_prefix(1);
    if (text.front() == '-' || text.front() == '+') return std::string_view();
  }
  return text;
}

// The whole field as a number of type T, or false.
template <typename T>
static bool ParseWhole(std::string_view text, T& value) {
  text = NumberText(text);
  const char* pEnd = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), pEnd, value);
  // The end check refuses "12a", but value already holds 12 by then, so it means nothing after a
  // false answer. For a double, "inf" and "nan" pass; callers that need a finite value must test
  // for it.
  return !text.empty() && ec == std::errc() && ptr == pEnd;
}

bool ParseInt64(std::string_view text, int64_t& nValue) { return ParseWhole(text, nValue); }

bool ParseInt(std::string_view text, int& nValue) {
  int64_t nWide = 0;
  if (!ParseInt64(text, nWide) || nWide < INT_MIN || nWide > INT_MAX) return false;
  nValue = static_cast<int>(nWide);
  return true;
}

bool ParseDouble(std::string_view text, double& dValue) { return ParseWhole(text, dValue); }

// "-0.6966" gives nUnits -6966 and nDecimals 4; "1.50" gives 150 and 2, as trailing zeros count.
// The outputs are overwritten even when the answer is false.
bool ParseDecimalUnits(std::string_view text, int64_t& nUnits, int& nDecimals) {
  text = NumberText(text);
  const bool bNegative = !text.empty() && text.front() == '-';
  if (bNegative) text.remove_prefix(1);
  int nDigits = 0;
  bool bPoint = false;
  nUnits = 0;
  nDecimals = 0;
  for (char ch : text) {
    if (ch == '.' && !bPoint) {
      bPoint = true;
    } else if (ch >= '0' && ch <= '9' && nDigits < 15) {
      nUnits = nUnits * 10 + (ch - '0');
      // Counting starts at the first non-zero digit, and a sixteenth counted digit is refused,
      // which keeps nUnits far within 64 bits.
      nDigits += (nUnits != 0);  // leading zeros cost nothing
      nDecimals += bPoint;
    } else {
      return false;
    }
  }
  if (bNegative) nUnits = -nUnits;
  return !text.empty() && text != ".";
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folding by hand keeps the result independent of the locale; bytes outside a to z must match
    // exactly.
    char ca = a[i], cb = b[i];
    if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 'a' + 'A');
    if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 'a' + 'A');
    if (ca != cb) return false;
  }
  return true;
}
