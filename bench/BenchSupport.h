#pragma once

// Runs the registered Google Benchmark cases, keeps each one's time per
// iteration, and lets the benchmark print verdict lines comparing two of them.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QJsonDocument>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>

namespace BenchSupport {

class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
            // Keep the real time too for measurements that are wall-clock bound.
            realTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, double> realTimes;
};

inline double find(const std::map<std::string, double>& m, const std::string& prefix)
{
    for (const auto& [name, t] : m) {
        if (name.rfind(prefix, 0) == 0)
            return t;
    }
    return 0;
}

/// Prints "<label>: <ratio>x (target <op><target>)" for the time of `a` over
/// `b`, taken from `times` (the CPU times, or the real times of benchmarks
/// that measure their own).
inline double verdict(const std::map<std::string, double>& times, const std::string& label, const std::string& a,
    const std::string& b, const char* op, double target)
{
    const double ta = find(times, a);
    const double tb = find(times, b);
    const double ratio = tb > 0 ? ta / tb : 0;
    std::printf("%s: %.2fx (target %s%g)\n", label.c_str(), ratio, op, target);
    std::fflush(stdout);
    return ratio;
}

inline double verdict(const RecordingReporter& r, const std::string& label, const std::string& a, const std::string& b,
    const char* op, double target)
{
    return verdict(r.times, label, a, b, op, target);
}

/// The floor a reply decode is measured against: parsing `bytes` as JSON and
/// nothing more, once per iteration.
inline void bareParse(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace BenchSupport

/// main() of a benchmark binary; `VERDICTS` is a lambda taking the reporter.
#define SORVEX_BENCH_MAIN(VERDICTS)                                                                                    \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        /* glibc hands large blocks back to the kernel on free; a loop that    */                                      \
        /* allocates and frees the same megabytes would measure page faults.  */                                       \
        mallopt(M_MMAP_THRESHOLD, 256 << 20);                                                                          \
        mallopt(M_TRIM_THRESHOLD, 512 << 20);                                                                          \
        QGuiApplication app(argc, argv);                                                                               \
        benchmark::Initialize(&argc, argv);                                                                            \
        BenchSupport::RecordingReporter reporter;                                                                      \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                                  \
        (VERDICTS)(reporter);                                                                                          \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
