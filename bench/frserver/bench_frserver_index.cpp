// frserver's index over one group of 100,000 tiny recordings: getFileName_list from the index
// against reading the folder as without one; building the index from nothing and reusing it on
// the next start; a lookup of one recording by name and a search by time and text. Each ratio
// from pairs taken in turn. Then how soon a recording moved into that group is in
// waitRecordings' answer, with no settling time and with the default one.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/support/paired_ratio.h"
#include "standins/frserver/index/recording_index.h"
#include "standins/frserver/request_handlers.h"
#include "standins/samplegen/tiny_recordings.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kRecordings = 100000;
const char kListRequest[] = "{\"groupName\":\"BIG\",\"type\":\"ALL\"}";

class CArchive {
 public:
  CArchive() {
    std::string strTemplate = (fs::temp_directory_path() / "frbench-index-XXXXXX").string();
    m_root = mkdtemp(&strTemplate[0]);
    std::string strError;
    if (!WriteTinyRecordings(m_root / "data" / "BIG", "BIG", 0, kRecordings, strError)) {
      std::fprintf(stderr, "%s\n", strError.c_str());
    }
  }
  ~CArchive() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  fs::path Data() const { return m_root / "data"; }
  fs::path IndexFile(const std::string& strName) const { return m_root / strName; }
  fs::path Staging() const { return m_root / "staging"; }

 private:
  fs::path m_root;
};

CArchive& Archive() {
  static CArchive archive;
  return archive;
}

CIndexOptions Options(const fs::path& indexFile) {
  CIndexOptions options;
  options.strSqliteFile = indexFile.string();
  options.dSettleSeconds = 0;
  return options;
}

// The index kept for the benchmarks of requests.
// (A static made after the archive, so it ends, its writer with it, before the archive goes.)
CRecordingIndex& Index() {
  static const std::unique_ptr<CRecordingIndex> pIndex = [] {
    auto p = std::make_unique<CRecordingIndex>(Archive().Data(), Options(Archive().IndexFile("kept.sqlite")));
    p->Start();
    p->WaitUntilUsable(std::chrono::minutes(10));
    return p;
  }();
  return *pIndex;
}

[[noreturn]] void Fail(const char* pszWhat) {
  std::fprintf(stderr, "bench_frserver_index: %s\n", pszWhat);
  std::exit(1);
}

// A side of the pairs: answers to one request, over samples of about dSampleMs.
frbench::Side Answers(CRequestHandlers& handlers, const char* pszRequest, std::string strBody, double dSampleMs,
                      bool (*pfnGood)(const std::string&)) {
  return frbench::TimedSide(
      [&handlers, pszRequest, strBody = std::move(strBody), pfnGood] {
        if (!pfnGood(handlers.Answer(pszRequest, strBody).m_strBody)) Fail(pszRequest);
      },
      dSampleMs);
}

bool AnyAnswer(const std::string&) { return true; }
bool WholeList(const std::string& strBody) { return strBody.size() >= kRecordings * 20; }
bool FoundByName(const std::string& strBody) { return strBody.find("54321") != std::string::npos; }

// From nothing to complete: every configuration read, every row written; a new file each time.
void BuildIndex() {
  static int nRun = 0;
  const fs::path file = Archive().IndexFile("build" + std::to_string(nRun++) + ".sqlite");
  CRecordingIndex index(Archive().Data(), Options(file));
  index.Start();
  if (!index.WaitUntilUsable(std::chrono::minutes(10))) Fail("index not built");
}

// The next start: the file reused, the folder listed and compared with it. (The kept index's
// writer holds its file, so the file of a build that has ended is reused.)
void ReuseIndex() {
  const fs::path file = Archive().IndexFile("reused.sqlite");
  CRecordingIndex index(Archive().Data(), Options(file));
  index.Start();
  if (!index.WaitUntilUsable(std::chrono::minutes(10))) Fail("index not reused");
}

// The "since" of a waitRecordings answer, and whether it names strName (in the records, or in
// "removed" when bRemoved).
int64_t SinceOf(const std::string& strBody) {
  const size_t nAt = strBody.find("\"since\":");
  return nAt == std::string::npos ? -1 : std::strtoll(strBody.c_str() + nAt + 8, nullptr, 10);
}
bool Names(const std::string& strBody, const std::string& strName, bool bRemoved) {
  const size_t nRemoved = strBody.find("\"removed\":[");
  const size_t nAt = strBody.find("\"" + strName + "\"");
  return nAt != std::string::npos && (nAt > nRemoved) == bRemoved;
}

// Long polls from nSince until an answer names strName; false when none does within 10 polls.
bool AwaitName(CRequestHandlers& handlers, int64_t& nSince, const std::string& strName, bool bRemoved) {
  for (int nPoll = 0; nPoll < 10; ++nPoll) {
    const std::string strBody =
        handlers.Answer("waitRecordings", "{\"groupName\":\"BIG\",\"since\":" + std::to_string(nSince) + "}").m_strBody;
    nSince = SinceOf(strBody);
    if (nSince < 0) return false;
    if (Names(strBody, strName, bRemoved)) return true;
  }
  return false;
}

// Milliseconds from a recording moved into the group (its data, then its configuration) to the
// waitRecordings answer that has it; then it is removed, and that awaited, before the next one.
// Written just before, or (bWrittenEarlier) an hour before by its files' times.
double ArrivalMs(CRequestHandlers& handlers, bool bWrittenEarlier) {
  static size_t nNext = 500000;
  const size_t n = nNext++;
  std::string strError;
  if (!WriteTinyRecordings(Archive().Staging(), "NEW", n, 1, strError)) Fail(strError.c_str());
  const fs::path cfgName = TinyRecordingName("NEW", n), datName = fs::path(cfgName).replace_extension(".dat");
  const fs::path group = Archive().Data() / "BIG";
  if (bWrittenEarlier) {
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& name : {cfgName, datName}) fs::last_write_time(Archive().Staging() / name, hourAgo);
  }
  int64_t nSince = SinceOf(handlers.Answer("waitRecordings", "{\"groupName\":\"BIG\"}").m_strBody);
  const auto started = std::chrono::steady_clock::now();
  fs::rename(Archive().Staging() / datName, group / datName);
  fs::rename(Archive().Staging() / cfgName, group / cfgName);
  if (!AwaitName(handlers, nSince, cfgName.string(), false)) Fail("arrival not seen");
  const double dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  fs::remove(group / cfgName);
  fs::remove(group / datName);
  if (!AwaitName(handlers, nSince, cfgName.string(), true)) Fail("removal not seen");
  return dMs;
}

void PrintArrivals(CRequestHandlers& handlers, const std::string& strSettle, bool bWrittenEarlier) {
  std::vector<double> samples;
  for (int i = 0; i < 7; ++i) samples.push_back(ArrivalMs(handlers, bWrittenEarlier));
  frbench::PrintFigure("a recording " + std::string(bWrittenEarlier ? "written an hour before" : "just written") +
                           " moved into the group of " + std::to_string(kRecordings) +
                           " to its waitRecordings answer, settling " + strSettle,
                       frbench::SpreadOf(samples), frbench::NoGoal(), " ms");
}

// Seconds that each ratio of the builds may take; its first three pairs are taken in any case.
const double kLongBudgetSeconds = 60;

}  // namespace

int main(int argc, char** argv) {
  Archive();
  Index();
  CRequestHandlers folder(Archive().Data(), CServerSettings());
  CRequestHandlers indexed(Archive().Data(), CServerSettings());
  indexed.SetIndex(&Index());
  const frbench::Side fromFolder = Answers(folder, "getFileName_list", kListRequest, 0, AnyAnswer);
  const frbench::Side fromIndex = Answers(indexed, "getFileName_list", kListRequest, 100, WholeList);
  const frbench::CPairs lists = frbench::TakePairs(fromFolder, fromIndex, frbench::ShortCase());
  const std::string strList = "getFileName_list of " + std::to_string(kRecordings) + " recordings";
  frbench::PrintPairs(strList + ", folder/index", lists, frbench::NoGoal(), "folder", "index", "ms");
  frbench::PrintFigure(strList + " from the index", frbench::SpreadOf(lists.b), frbench::AtMost(200), " ms");

  const frbench::Side byName = Answers(indexed, "findRecordings",
                                       "{\"text\":\"" + TinyRecordingName("BIG", 54321) + "\",\"limit\":1}", 100,
                                       FoundByName);
  frbench::PrintPairs("lookup by name/list from index", frbench::TakePairs(byName, fromIndex, frbench::ShortCase()),
                      frbench::NoGoal(), "lookup", "list", "ms");
  const frbench::Side timeAndText =
      Answers(indexed, "findRecordings",
              "{\"from\":\"2020-02-01\",\"to\":\"2020-02-28\",\"text\":\"station 7\",\"limit\":1000}", 100, AnyAnswer);
  frbench::PrintPairs("search by time and text/list from index",
                      frbench::TakePairs(timeAndText, fromIndex, frbench::ShortCase()), frbench::NoGoal(), "search",
                      "list", "ms");
  const frbench::Side newest = Answers(indexed, "findRecordings", "{\"limit\":1000}", 100, AnyAnswer);
  frbench::PrintPairs("newest page of 1000/list from index",
                      frbench::TakePairs(newest, fromIndex, frbench::ShortCase()), frbench::NoGoal(), "newest page",
                      "list", "ms");

  PrintArrivals(indexed, "0 s", false);

  if (!frbench::QuickRun(argc, argv)) {
    const frbench::Side build = [] { return frbench::MsPerRun(BuildIndex, 1); };
    const frbench::Side reuse = frbench::TimedSide(ReuseIndex, 0);  // its first run builds the file
    frbench::PrintPairs("index build/reuse on the next start",
                        frbench::TakePairs(build, reuse, frbench::LongCase(kLongBudgetSeconds)), frbench::NoGoal(),
                        "build", "reuse", "ms");
    frbench::PrintPairs("index build/folder list",
                        frbench::TakePairs(build, fromFolder, frbench::LongCase(kLongBudgetSeconds)), frbench::NoGoal(),
                        "build", "folder list", "ms");
    CIndexOptions settling = Options(Archive().IndexFile("settling.sqlite"));
    settling.dSettleSeconds = CIndexOptions().dSettleSeconds;
    CRecordingIndex index(Archive().Data(), settling);
    index.Start();
    if (!index.WaitUntilUsable(std::chrono::minutes(10))) Fail("index not built");
    CRequestHandlers withSettling(Archive().Data(), CServerSettings());
    withSettling.SetIndex(&index);
    PrintArrivals(withSettling, "2 s (the default)", false);
    PrintArrivals(withSettling, "2 s (the default)", true);
  }
  return 0;
}
