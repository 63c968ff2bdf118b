#include "RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace leveleditor {
namespace {

// Keeps each benchmark's real time per iteration, in seconds: the median where it
// ran repeatedly, else its one run.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        seconds[name] = run.GetAdjustedRealTime() * ToSeconds(run.time_unit);
        medians[name] = true;
      } else if (run.run_type == Run::RT_Iteration && !medians[name]) {
        seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  std::map<std::string, double> seconds;

 private:
  static double ToSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }
  std::map<std::string, bool> medians;
};

std::string Pretty(double seconds) {
  char text[32];
  if (seconds >= 1e-3)
    (void)std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
  else if (seconds >= 1e-6)
    (void)std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
  else
    (void)std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  return text;
}

}  // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<Comparison>& comparisons,
                            const std::vector<Increment>& increments) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-10s %14s %14s %8s %8s\n", "figure", "ours", "floor", "ratio", "goal");
  for (const Comparison& c : comparisons) {
    const auto ours = reporter.seconds.find(c.measured);
    const auto floor = reporter.seconds.find(c.floor);
    if (ours == reporter.seconds.end() || floor == reporter.seconds.end()) continue;  // filtered out
    const double ratio = ours->second / floor->second;
    std::printf("%-10s %14s %14s %8.2f %7s%.2f %s\n", c.what.c_str(), Pretty(ours->second).c_str(),
                Pretty(floor->second).c_str(), ratio, "<=", c.goal, ratio <= c.goal ? "held" : "MISSED");
  }
  for (const Increment& i : increments) {
    const auto ours = reporter.seconds.find(i.measured);
    const auto base = reporter.seconds.find(i.base);
    if (ours == reporter.seconds.end() || base == reporter.seconds.end()) continue;
    const double perUnit = (ours->second - base->second) / i.units;
    std::printf("%-10s %14s per cell on top of %s, goal <= %s: %s\n", i.what.c_str(), Pretty(perUnit).c_str(),
                i.base.c_str(), Pretty(i.goalSeconds).c_str(), perUnit <= i.goalSeconds ? "held" : "MISSED");
  }
  return 0;
}

}  // namespace leveleditor
