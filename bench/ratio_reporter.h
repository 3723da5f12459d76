#pragma once

// The benchmarks' reporter: the console table, plus each benchmark's mean real time per iteration
// and its best turn's, from which the programs print their ratio lines.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Uncoloured, so that the lines printed after the table start with their own words.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0)
                continue;
            Total &t = totals_[r.run_name.function_name];
            t.seconds += r.real_accumulated_time;
            t.iterations += double(r.iterations);
            const double turn = r.real_accumulated_time / double(r.iterations);
            if (t.best < 0 || turn < t.best)
                t.best = turn;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Seconds per iteration; negative when the benchmark did not run.
    double seconds(const std::string &name) const
    {
        const auto it = totals_.find(name);
        return it == totals_.end() ? -1.0 : it->second.seconds / it->second.iterations;
    }

    /// Seconds per iteration of the quickest turn (a benchmark registered several times runs in
    /// turns); negative when the benchmark did not run. On a shared machine the other tenants'
    /// load only ever slows a turn down, so the best turn is the one they weighed on least.
    double best(const std::string &name) const
    {
        const auto it = totals_.find(name);
        return it == totals_.end() ? -1.0 : it->second.best;
    }

private:
    struct Total {
        double seconds = 0;
        double iterations = 0;
        double best = -1;
    };
    std::map<std::string, Total> totals_;
};
