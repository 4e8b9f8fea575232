#pragma once

// A console reporter that also keeps each benchmark's time (the median when repetitions are
// asked for) and prints, after the run, how each measured pass compares with its floor or
// alternative of the same run.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane::bench {

// `measured` against `reference` at every size: a ratio of times, with the target it should meet.
struct Comparison {
    std::string measured;
    std::string reference;
    // The measured time should stay within `limit` times the reference's. When `faster` is set
    // the reference should instead take at least `limit` times as long as the measured pass. No
    // limit: shown for information.
    double limit = 0;
    bool faster = false;
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string key = run.run_name.function_name + '/' + run.run_name.args;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    m_median[key] = seconds;
            } else {
                m_samples[key].push_back(seconds);
            }
        }
    }

    // Seconds per iteration: the reported median, else the median of the repetitions seen.
    bool time(const std::string &key, double *seconds) const
    {
        if (auto it = m_median.find(key); it != m_median.end()) {
            *seconds = it->second;
            return true;
        }
        auto it = m_samples.find(key);
        if (it == m_samples.end() || it->second.empty())
            return false;
        std::vector<double> values = it->second;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        *seconds = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        return true;
    }

    void printSummary(const std::vector<Comparison> &comparisons, const std::vector<long> &sizes) const
    {
        std::printf("\nSummary (median real time; ns per task; ratio to the reference)\n");
        std::printf("%-24s %-22s %8s %12s %10s %12s %8s  %s\n", "pass", "reference", "tasks", "time ms", "ns/task",
                    "ref ms", "ratio", "target");
        for (const Comparison &c : comparisons) {
            for (long size : sizes) {
                const std::string suffix = '/' + std::to_string(size);
                double measured = 0;
                double reference = 0;
                if (!time(c.measured + suffix, &measured) || !time(c.reference + suffix, &reference))
                    continue;
                const double ratio = c.faster ? reference / measured : measured / reference;
                const bool met = c.faster ? ratio >= c.limit : ratio <= c.limit;
                char target[64] = "-";
                if (c.limit > 0)
                    std::snprintf(target, sizeof target, "%s %.0fx %s", c.faster ? ">=" : "<=", c.limit,
                                  met ? "met" : "MISSED");
                std::printf("%-24s %-22s %8ld %12.3f %10.1f %12.3f %7.2fx  %s\n", c.measured.c_str(),
                            c.reference.c_str(), size, measured * 1e3, measured * 1e9 / double(size), reference * 1e3,
                            ratio, target);
            }
        }
    }

private:
    std::map<std::string, double> m_median;
    std::map<std::string, std::vector<double>> m_samples;
};

// BENCHMARK_MAIN with the summary printed after the run.
inline int runWithSummary(int argc, char **argv, const std::vector<Comparison> &comparisons,
                          const std::vector<long> &sizes)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(comparisons, sizes);
    benchmark::Shutdown();
    return 0;
}

} // namespace corvane::bench
