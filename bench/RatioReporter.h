// Prints the usual benchmark lines, then each figure as a ratio against its reference from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qelt::bench {

// One line of the ratio table: `subject` against `reference`, both benchmark names; each time is
// divided by its count first (a click of 33 reports against 33 bare writes, per report).
struct Figure {
    std::string Subject;
    std::string Reference;
    double SubjectCount = 1;
    double ReferenceCount = 1;
    std::string Unit = "ms";  // how the per-count times are shown: "ms" or "us"
    double Goal = 0;          // the ratio to stay under; 0 when there is none
};

// A time left over after subtracting a counter from a benchmark's time, against a fixed budget:
// the tool's own work per report of a click, less the time spent inside the writes.
struct Budget {
    std::string Subject;
    std::string SubtractCounter;  // seconds per iteration, as the benchmark counted them
    double Count = 1;
    double BudgetMicroseconds = 0;
};

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void AddFigure(Figure figure) { figures_.push_back(std::move(figure)); }
    void AddBudget(Budget budget) { budgets_.push_back(std::move(budget)); }

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Measured {
        double Seconds = 0;  // real time per iteration
        std::map<std::string, double> Counters;
    };
    const Measured* Find(const std::string& name) const;

    std::vector<Figure> figures_;
    std::vector<Budget> budgets_;
    std::map<std::string, Measured> measured_;
};

}  // namespace qelt::bench
