// A strict check that an SVG text is well-formed XML of the plain kind the charts use.
#pragma once
#include <string>

// "" when the text is well-formed: one root element, tags nested, attributes quoted, entities
// known, valid UTF-8; otherwise what is wrong and where.
std::string SvgProblem(const std::string& strSvg);
