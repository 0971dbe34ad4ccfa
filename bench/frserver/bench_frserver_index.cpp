// frserver's index over one group of 100,000 tiny recordings: getFileName_list from the index
// against reading the folder as without one; building the index from nothing and reusing it on
// the next start; a lookup of one recording by name and a search by time and text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "bench/support/median_reporter.h"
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

void BM_List_FromFolder(benchmark::State& state) {
  CRequestHandlers handlers(Archive().Data(), CServerSettings());
  for (auto _ : state) benchmark::DoNotOptimize(handlers.Answer("getFileName_list", kListRequest));
}
BENCHMARK(BM_List_FromFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_List_FromIndex(benchmark::State& state) {
  CRequestHandlers handlers(Archive().Data(), CServerSettings());
  handlers.SetIndex(&Index());
  for (auto _ : state) {
    const CReply reply = handlers.Answer("getFileName_list", kListRequest);
    if (reply.m_strBody.size() < kRecordings * 20) state.SkipWithError("short list");
  }
}
BENCHMARK(BM_List_FromIndex)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

// From nothing to complete: every configuration read, every row written.
void BM_Index_Build(benchmark::State& state) {
  static int nRun = 0;  // a new file for each repetition
  for (auto _ : state) {
    const fs::path file = Archive().IndexFile("build" + std::to_string(nRun++) + ".sqlite");
    CRecordingIndex index(Archive().Data(), Options(file));
    index.Start();
    if (!index.WaitUntilUsable(std::chrono::minutes(10))) state.SkipWithError("not built");
  }
}
BENCHMARK(BM_Index_Build)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The next start: the file reused, the folder listed and compared with it. (The kept index's
// writer holds its file, so the file of a build that has ended is reused.)
void BM_Index_Reuse(benchmark::State& state) {
  const fs::path file = Archive().IndexFile("reused.sqlite");
  if (!fs::exists(file)) {
    CRecordingIndex built(Archive().Data(), Options(file));
    built.Start();
    built.WaitUntilUsable(std::chrono::minutes(10));
  }
  for (auto _ : state) {
    CRecordingIndex index(Archive().Data(), Options(file));
    index.Start();
    if (!index.WaitUntilUsable(std::chrono::minutes(10))) state.SkipWithError("not reused");
  }
}

void BM_Lookup_ByName(benchmark::State& state) {
  const std::string strBody = "{\"text\":\"" + TinyRecordingName("BIG", 54321) + "\",\"limit\":1}";
  CRequestHandlers handlers(Archive().Data(), CServerSettings());
  handlers.SetIndex(&Index());
  for (auto _ : state) {
    if (handlers.Answer("findRecordings", strBody).m_strBody.find("54321") == std::string::npos) {
      state.SkipWithError("not found");
    }
  }
}
BENCHMARK(BM_Lookup_ByName)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_Search_NewestPage(benchmark::State& state) {
  CRequestHandlers handlers(Archive().Data(), CServerSettings());
  handlers.SetIndex(&Index());
  for (auto _ : state) benchmark::DoNotOptimize(handlers.Answer("findRecordings", "{\"limit\":1000}"));
}
BENCHMARK(BM_Search_NewestPage)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_Search_TimeAndText(benchmark::State& state) {
  CRequestHandlers handlers(Archive().Data(), CServerSettings());
  handlers.SetIndex(&Index());
  const char kBody[] = "{\"from\":\"2020-02-01\",\"to\":\"2020-02-28\",\"text\":\"station 7\",\"limit\":1000}";
  for (auto _ : state) benchmark::DoNotOptimize(handlers.Answer("findRecordings", kBody));
}
BENCHMARK(BM_Search_TimeAndText)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK(BM_Index_Reuse)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Archive();
  CMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double dFromIndex = reporter.Median("BM_List_FromIndex");
  std::printf("ratio getFileName_list of %zu recordings, folder / index: %.1f (index %.1f ms, goal 200 ms)\n",
              kRecordings, reporter.Median("BM_List_FromFolder") / dFromIndex, dFromIndex);
  std::printf("ratio index build / reuse on the next start: %.1f (build %.0f ms, reuse %.0f ms)\n",
              reporter.Median("BM_Index_Build") / reporter.Median("BM_Index_Reuse"), reporter.Median("BM_Index_Build"),
              reporter.Median("BM_Index_Reuse"));
  std::printf("ratio index build / folder list: %.1f\n",
              reporter.Median("BM_Index_Build") / reporter.Median("BM_List_FromFolder"));
  std::printf(
      "ratio lookup by name / list from index: %.2f; search by time and text / list from index: %.2f; "
      "newest page of 1000 / list from index: %.2f\n",
      reporter.Median("BM_Lookup_ByName") / dFromIndex, reporter.Median("BM_Search_TimeAndText") / dFromIndex,
      reporter.Median("BM_Search_NewestPage") / dFromIndex);
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
