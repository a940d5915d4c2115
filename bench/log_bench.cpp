// Log lines per second through CLogHelper::Information against a bare loop that writes
// and flushes the same bytes with the C runtime. Rounds alternate; medians and their
// ratio are printed.
//   log_bench [lines per round] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/CLogHelper.h"

namespace {

using bench::ExeFolder;
using bench::Median;
using bench::Seconds;

const wchar_t kMessage[] = L"cache entry removed, bytes freed so far";

double LogRound(const std::wstring& name, int lines) {
  CLogHelper log;
  if (!log.Initialize(name.c_str())) {
    std::fprintf(stderr, "cannot open the log file\n");
    std::exit(1);
  }
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  for (int i = 0; i < lines; ++i) log.Information(L"Bench", L"%s: %d", kMessage, i);
  ::QueryPerformanceCounter(&end);
  return lines / Seconds(start, end);
}

double BareRound(const std::wstring& path, int lines) {
  // The bytes the log writes for the same entries, composed beforehand.
  wchar_t date[32] = {}, time[32] = {};
  ::_wstrtime(time);
  ::_wstrdate(date);
  std::vector<std::string> text(lines);
  for (int i = 0; i < lines; ++i) {
    char line[256];
    std::snprintf(line, sizeof(line), "[%ls %ls] [Information] [Bench]: %ls: %d\n", date, time, kMessage, i);
    text[i] = line;
  }
  FILE* file = ::_wfopen(path.c_str(), L"a+");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot open the bare file\n");
    std::exit(1);
  }
  LARGE_INTEGER start, end;
  ::QueryPerformanceCounter(&start);
  for (int i = 0; i < lines; ++i) {
    std::fwrite(text[i].data(), 1, text[i].size(), file);
    std::fflush(file);
  }
  ::QueryPerformanceCounter(&end);
  std::fclose(file);
  return lines / Seconds(start, end);
}


}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  const std::wstring folder = ExeFolder() + L"log_bench";
  const std::wstring logName = L"log_bench\\helper.log", logPath = ExeFolder() + logName;
  const std::wstring barePath = folder + L"\\bare.log";

  std::vector<double> logRates, bareRates;
  for (int round = 0; round < rounds; ++round) {
    ::DeleteFileW(logPath.c_str());
    ::DeleteFileW(barePath.c_str());
    // Alternate which goes first, so that neither always meets a warmer system.
    if (round % 2 == 0) {
      logRates.push_back(LogRound(logName, lines));
      bareRates.push_back(BareRound(barePath, lines));
    } else {
      bareRates.push_back(BareRound(barePath, lines));
      logRates.push_back(LogRound(logName, lines));
    }
  }
  ::DeleteFileW(logPath.c_str());
  ::DeleteFileW(barePath.c_str());
  ::RemoveDirectoryW(folder.c_str());

  const double logRate = Median(logRates), bareRate = Median(bareRates);
  std::printf("log lines per round: %d, rounds: %d\n", lines, rounds);
  std::printf("CLogHelper::Information: %.0f lines/s (median)\n", logRate);
  std::printf("bare fwrite+fflush:      %.0f lines/s (median)\n", bareRate);
  std::printf("ratio: %.2fx (target >= 0.80x)\n", logRate / bareRate);
  return 0;
}
