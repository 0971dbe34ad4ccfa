// Where a member's array stands in a reply's text, and where its elements stand, found without
// parsing: the waveform reply's large array is then read one element at a time by the strict
// reader. The outline judges nothing; it only declines what it does not read plainly.
#pragma once
#include <cstddef>
#include <string>

struct TEXT_SPAN {
  size_t nBegin = 0;
  size_t nEnd = 0;  // one past the last byte
};

// The value of the last member named pszKey of the top-level object, when that value starts with
// "[": from it to its closing bracket. False when there is no such member, or the text is not laid
// out as the outline reads it (no object at the top, a key with an escape, a zero byte outside a
// text, brackets that never close).
bool FindLastArrayMember(const std::string& strText, const char* pszKey, TEXT_SPAN& array);

// The elements of an array that FindLastArrayMember found, one after the other.
class CArrayElements {
 public:
  CArrayElements(const std::string& strText, const TEXT_SPAN& array);

  // The next element's text, without the blanks around it. False at the closing bracket, and
  // where the array's separators are not those of JSON (then Broken() answers true).
  bool Next(TEXT_SPAN& element);
  bool Broken() const { return m_bBroken; }

 private:
  const char* m_pText;
  const char* m_p;
  const char* m_pLast;  // the closing bracket
  bool m_bFirst = true;
  bool m_bBroken = false;
};
