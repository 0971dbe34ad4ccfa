// Qualified names DATABASE.dbo.TABLE: found outside literals and comments, mapped for a backend.
#include "platform/posix/qualified_names.h"

namespace {

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsWordStart(char c) { return IsWordChar(c) && !(c >= '0' && c <= '9'); }

bool IsDboSchema(const std::string& strWord) {
  return strWord.size() == 3 && (strWord[0] | 0x20) == 'd' && (strWord[1] | 0x20) == 'b' && (strWord[2] | 0x20) == 'o';
}

// End of the word that starts at nPos.
size_t WordEnd(const std::string& strSql, size_t nPos) {
  while (nPos < strSql.size() && IsWordChar(strSql[nPos])) ++nPos;
  return nPos;
}

// End of the quoted text, comment or bracketed name that starts at nPos, or nPos when
// none starts there. A doubled quote inside a quoted text stands for one quote.
size_t SkipQuotedOrComment(const std::string& strSql, size_t nPos) {
  char c = strSql[nPos];
  char cNext = nPos + 1 < strSql.size() ? strSql[nPos + 1] : '\0';
  if (c == '-' && cNext == '-') {
    size_t nEnd = strSql.find('\n', nPos);
    return nEnd == std::string::npos ? strSql.size() : nEnd;
  }
  if (c == '/' && cNext == '*') {
    size_t nEnd = strSql.find("*/", nPos + 2);
    return nEnd == std::string::npos ? strSql.size() : nEnd + 2;
  }
  if (c != '\'' && c != '"' && c != '`' && c != '[') return nPos;
  char cClose = c == '[' ? ']' : c;
  size_t i = nPos + 1;
  while (i < strSql.size()) {
    if (strSql[i++] != cClose) continue;
    if (cClose == ']' || i >= strSql.size() || strSql[i] != cClose) return i;
    ++i;
  }
  return strSql.size();
}

// Where the parts of a qualified name DATABASE.dbo.TABLE end, for a word starting at nPos.
struct CQualifiedName {
  size_t nDbEnd = 0;
  size_t nTableStart = 0;
  size_t nTableEnd = 0;
};

// True when the word at nPos starts a qualified name of exactly three parts.
bool QualifiedNameAt(const std::string& strSql, size_t nPos, CQualifiedName& name) {
  name.nDbEnd = WordEnd(strSql, nPos);
  if (name.nDbEnd >= strSql.size() || strSql[name.nDbEnd] != '.') return false;
  size_t nSchemaEnd = WordEnd(strSql, name.nDbEnd + 1);
  if (!IsDboSchema(strSql.substr(name.nDbEnd + 1, nSchemaEnd - name.nDbEnd - 1))) return false;
  if (nSchemaEnd + 1 >= strSql.size() || strSql[nSchemaEnd] != '.' || !IsWordStart(strSql[nSchemaEnd + 1])) {
    return false;
  }
  name.nTableStart = nSchemaEnd + 1;
  name.nTableEnd = WordEnd(strSql, name.nTableStart);
  return name.nTableEnd >= strSql.size() || strSql[name.nTableEnd] != '.';
}

// Unquoted in PostgreSQL, so the table folds to lower case as the schema's unquoted names did.
void AppendMappedName(const std::string& strSql, const CQualifiedName& name, EQualifiedForm form,
                      std::string& strMapped) {
  const std::string strTable = strSql.substr(name.nTableStart, name.nTableEnd - name.nTableStart);
  if (form == EQualifiedForm::kSchemaAndTable) {
    strMapped += "dbo." + strTable;
  } else {
    strMapped += '"' + strTable + '"';
  }
}

}  // namespace

bool MapQualifiedNames(const std::string& strSql, EQualifiedForm form, std::string& strMapped,
                       std::string& strDatabase) {
  strMapped.clear();
  strDatabase.clear();
  size_t i = 0;
  while (i < strSql.size()) {
    size_t nSkip = SkipQuotedOrComment(strSql, i);
    bool bWordStart = nSkip == i && IsWordStart(strSql[i]) &&
                      (i == 0 || (!IsWordChar(strSql[i - 1]) && strSql[i - 1] != '.'));
    CQualifiedName name;
    if (nSkip != i || !bWordStart) {
      size_t nEnd = nSkip != i ? nSkip : i + 1;
      strMapped.append(strSql, i, nEnd - i);
      i = nEnd;
    } else if (!QualifiedNameAt(strSql, i, name)) {
      strMapped.append(strSql, i, name.nDbEnd - i);
      i = name.nDbEnd;
    } else {
      std::string strName = strSql.substr(i, name.nDbEnd - i);
      if (!strDatabase.empty() && strDatabase != strName) return false;
      strDatabase = strName;
      AppendMappedName(strSql, name, form, strMapped);
      i = name.nTableEnd;
    }
  }
  return !strDatabase.empty();
}
