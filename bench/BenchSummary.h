#pragma once

// Helpers shared by the benchmark programs that compare a pass with its floor or alternative:
//
// - runPaired() times the pass and its reference alternately inside every iteration, so that both
//   see the same state of a shared, busy machine; the ratio of the two sums is its `ratio`
//   counter. Separate benchmarks of the same run drift apart when the machine's load changes
//   between them; the paired ratio does not.
// - SummaryReporter, a console reporter that keeps each benchmark's time and counters (the median
//   when repetitions are asked for) and prints, after the run, every comparison per size. A
//   comparison with a failed run on either side shows the failure instead of a figure.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace corvane::bench {

// Runs `reference` and `pass` in every iteration. The iteration time reported is the pass's
// alone (register the benchmark with UseManualTime()); counters: `ratio` (pass time / reference
// time) and `reference_ms`.
template <typename Reference, typename Pass> void runPaired(benchmark::State &state, Reference &&reference, Pass &&pass)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration referenceTime{};
    Clock::duration passTime{};
    // Which goes first alternates, so that neither always finds the caches as the other left them.
    bool referenceFirst = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        referenceFirst ? reference() : pass();
        const Clock::time_point middle = Clock::now();
        referenceFirst ? pass() : reference();
        const Clock::time_point end = Clock::now();
        const Clock::duration passPart = referenceFirst ? end - middle : middle - start;
        referenceTime += (end - start) - passPart;
        passTime += passPart;
        state.SetIterationTime(std::chrono::duration<double>(passPart).count());
        referenceFirst = !referenceFirst;
    }
    if (referenceTime.count() > 0)
        state.counters["ratio"] = double(passTime.count()) / double(referenceTime.count());
    state.counters["reference_ms"] = std::chrono::duration<double, std::milli>(referenceTime).count() /
                                     double(std::max<int64_t>(1, state.iterations()));
}

inline long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts the page faults of the timed loop per iteration as the `faults` counter: memory the
// allocator takes fresh from the system is first touched inside it, which can cost as much as
// the work itself.
class FaultCounter {
public:
    explicit FaultCounter(benchmark::State &state) : m_state(state), m_start(minorFaults()) {}
    ~FaultCounter()
    {
        m_state.counters["faults"] =
            double(minorFaults() - m_start) / double(std::max<benchmark::IterationCount>(1, m_state.iterations()));
    }
    FaultCounter(const FaultCounter &) = delete;
    FaultCounter &operator=(const FaultCounter &) = delete;

private:
    benchmark::State &m_state;
    long m_start;
};

// `measured` against `reference` at every size: a ratio of times, with the target it should meet.
struct Comparison {
    std::string measured;
    std::string reference;
    // The measured time should stay within `limit` times the reference's. When `faster` is set
    // the reference should instead take at least `limit` times as long as the measured pass. No
    // limit: shown for information.
    double limit = 0;
    bool faster = false;
    // A runPaired() benchmark of the same two, whose ratio is shown beside.
    std::string paired = {};
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const std::string key = run.run_name.function_name + '/' + run.run_name.args;
            if (run.error_occurred) {
                // A failed repetition fails the whole row: its other figures time something else.
                m_failed.emplace(key, run.error_message);
                continue;
            }
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto ratio = run.counters.find("ratio");
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median")
                    continue;
                m_time.median[key] = seconds;
                if (ratio != run.counters.end())
                    m_ratio.median[key] = ratio->second.value;
            } else {
                m_time.samples[key].push_back(seconds);
                if (ratio != run.counters.end())
                    m_ratio.samples[key].push_back(ratio->second.value);
            }
        }
    }

    void printSummary(const std::vector<Comparison> &comparisons, const std::vector<long> &sizes) const
    {
        std::printf("\nSummary: median real time, time per task, ratio to the reference (separate benchmarks of "
                    "this run; \"paired\": both timed alternately in every iteration, the figure the target is "
                    "judged by where it is shown)\n");
        std::printf("%-36s %-28s %7s %10s %9s %10s %7s %7s  %s\n", "pass", "reference", "tasks", "pass ms", "ns/task",
                    "ref ms", "ratio", "paired", "target");
        for (const Comparison &c : comparisons) {
            for (long size : sizes) {
                const std::string suffix = '/' + std::to_string(size);
                if (const std::string failure = failureOf({c.measured, c.reference, c.paired}, suffix);
                    !failure.empty()) {
                    std::printf("%-36s %-28s %7ld  FAILED: %s\n", c.measured.c_str(), c.reference.c_str(), size,
                                failure.c_str());
                    continue;
                }
                double measured = 0;
                double reference = 0;
                if (!m_time.get(c.measured + suffix, &measured) || !m_time.get(c.reference + suffix, &reference))
                    continue;
                const double ratio = c.faster ? reference / measured : measured / reference;
                char paired[16] = "-";
                double pairedRatio = 0;
                // The paired ratio, where there is one, is the figure the target is judged by: the
                // two separate benchmarks ran at different moments of a busy machine.
                double scored = ratio;
                if (!c.paired.empty() && m_ratio.get(c.paired + suffix, &pairedRatio) && pairedRatio > 0) {
                    scored = c.faster ? 1 / pairedRatio : pairedRatio;
                    std::snprintf(paired, sizeof paired, "%.2fx", scored);
                }
                const bool met = c.faster ? scored >= c.limit : scored <= c.limit;
                char target[64] = "-";
                if (c.limit > 0)
                    std::snprintf(target, sizeof target, "%s %.0fx %s", c.faster ? ">=" : "<=", c.limit,
                                  met ? "met" : "MISSED");
                std::printf("%-36s %-28s %7ld %10.3f %9.1f %10.3f %6.2fx %7s  %s\n", c.measured.c_str(),
                            c.reference.c_str(), size, measured * 1e3, measured * 1e9 / double(size), reference * 1e3,
                            ratio, paired, target);
            }
        }
    }

    // Whether any benchmark of the run failed, compared or not.
    bool anyFailed() const { return !m_failed.empty(); }

private:
    // The first of these benchmarks at this size that failed, as "name: message", or nothing.
    std::string failureOf(std::initializer_list<std::string> names, const std::string &suffix) const
    {
        for (const std::string &name : names) {
            if (name.empty())
                continue;
            if (auto it = m_failed.find(name + suffix); it != m_failed.end())
                return it->first + ": " + it->second;
        }
        return {};
    }

    // The reported median of each benchmark, else the median of the repetitions seen.
    struct Values {
        std::map<std::string, double> median;
        std::map<std::string, std::vector<double>> samples;

        bool get(const std::string &key, double *value) const
        {
            if (auto it = median.find(key); it != median.end()) {
                *value = it->second;
                return true;
            }
            auto it = samples.find(key);
            if (it == samples.end() || it->second.empty())
                return false;
            std::vector<double> sorted = it->second;
            std::sort(sorted.begin(), sorted.end());
            const size_t n = sorted.size();
            *value = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
            return true;
        }
    };
    Values m_time;
    Values m_ratio;
    std::map<std::string, std::string> m_failed;
};

// BENCHMARK_MAIN with the summary printed after the run. Fails when any benchmark failed.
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
    if (reporter.anyFailed()) {
        std::fprintf(stderr, "Some benchmarks failed; their rows show why.\n");
        return 1;
    }
    return 0;
}

} // namespace corvane::bench
