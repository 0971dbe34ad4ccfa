// One lookup of a key's text in an INI file by the Windows profile rules, for the layer's readers.
#pragma once
#include <string>

// The white space the rules drop around names and values. No '\n': it ends the line first.
inline constexpr char kProfileBlanks[] = " \t\r\v\f";

// Puts the value under key in section of the file into *pValue and answers true; false when
// an argument is null, or the file, the section or the key is missing. The rules: "[section]"
// headers and "key=value" lines; white space (blanks, tabs, the CR of CRLF lines) around names
// and values dropped; names compared without regard to ASCII case; lines starting with ";" are
// comments; a header without "]" is ignored and leaves the section as it was; the first
// matching key wins, and sections of one name count as one; a UTF-8 byte-order mark in front
// of the file is skipped; a value in matching single or double quotes loses them. Lines may be
// of any length. A key that is present with an empty value is found: *pValue is then empty.
bool FindProfileValue(const char* pszFile, const char* pszSection, const char* pszKey, std::string* pValue);
