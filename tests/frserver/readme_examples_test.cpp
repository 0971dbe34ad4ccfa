// The README's examples of frserver's requests are what the server answers on the sample data.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/frserver/server_fixture.h"

namespace {

using ReadmeExamples = SampleServerTest;

struct CExample {
  std::string strRequest;  // the request the text before the block names
  std::string strBody;     // the block's first line
  std::string strAnswer;   // its other lines, joined; "..." stands for text left out
};

// A request name (`getX`) in a line of text that is not part of a list item's body.
std::string RequestNamedIn(const std::string& strLine) {
  const size_t nStart = strLine.find("`get");
  if (strLine.empty() || strLine[0] == ' ' || nStart == std::string::npos) return std::string();
  const size_t nEnd = strLine.find('`', nStart + 1);
  return nEnd == std::string::npos ? std::string() : strLine.substr(nStart + 1, nEnd - nStart - 1);
}

// The code blocks of the README's section on frserver's requests.
std::vector<CExample> ExamplesOfTheReadme() {
  std::ifstream readme(FR_README);
  std::vector<CExample> examples;
  bool bInSection = false, bInBlock = false;
  std::string strRequest;
  for (std::string strLine; std::getline(readme, strLine);) {
    if (strLine.compare(0, 3, "## ") == 0) bInSection = strLine == "## frserver's requests";
    if (!bInSection) continue;
    const size_t nText = strLine.find_first_not_of(' ');
    const std::string strText = nText == std::string::npos ? std::string() : strLine.substr(nText);
    if (strText == "```") {
      if (!bInBlock) examples.push_back(CExample{strRequest, "", ""});
      bInBlock = !bInBlock;
    } else if (bInBlock) {
      (examples.back().strBody.empty() ? examples.back().strBody : examples.back().strAnswer) += strText;
    } else if (!RequestNamedIn(strLine).empty()) {
      strRequest = RequestNamedIn(strLine);
    }
  }
  return examples;
}

// True when the answer is the shown one, each "..." of it standing for any text.
bool MatchesShown(std::string strAnswer, const std::string& strShown) {
  while (!strAnswer.empty() && strAnswer.back() == '\n') strAnswer.pop_back();
  size_t nAt = 0, nShownAt = 0;
  for (bool bFirst = true;; bFirst = false) {
    const size_t nGap = strShown.find("...", nShownAt);
    const std::string strPiece = strShown.substr(nShownAt, nGap == std::string::npos ? nGap : nGap - nShownAt);
    if (nGap == std::string::npos) {
      return strAnswer.size() >= nAt + strPiece.size() &&
             strAnswer.compare(strAnswer.size() - strPiece.size(), strPiece.size(), strPiece) == 0 &&
             (!bFirst || strAnswer.size() == strPiece.size());
    }
    const size_t nFound = bFirst ? (strAnswer.compare(0, strPiece.size(), strPiece) == 0 ? 0 : std::string::npos)
                                 : strAnswer.find(strPiece, nAt);
    if (nFound == std::string::npos) return false;
    nAt = nFound + strPiece.size();
    nShownAt = nGap + 3;
  }
}

TEST_F(ReadmeExamples, EveryExampleIsWhatTheServerAnswers) {
  const std::vector<CExample> examples = ExamplesOfTheReadme();
  ASSERT_GE(examples.size(), 4u) << "the README's section on frserver's requests has lost its examples";
  for (const CExample& example : examples) {
    ASSERT_FALSE(example.strRequest.empty()) << "no request named before " << example.strBody;
    const CPosted posted = s_pServer->Post(example.strRequest, example.strBody);
    EXPECT_TRUE(MatchesShown(posted.strBody, example.strAnswer))
        << example.strRequest << " " << example.strBody << "\n  shown:    " << example.strAnswer
        << "\n  answered: " << posted.strBody.substr(0, 400);
  }
}

}  // namespace
