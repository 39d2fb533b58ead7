/*
 * Keeps the time and counters of each finished benchmark by name while the console reporter prints
 * its usual lines, then prints a ratio table and budget lines from them. ReportRuns fills
 * measured_ and Finalize reads it through Find, so every run must be reported before Finalize. A
 * figure or budget whose benchmark was not measured gets no line.
 */
#include "bench/RatioReporter.h"

#include <cstdio>
#include <ostream>

namespace qelt::bench {

namespace {
// A unit other than "us" counts as milliseconds: 0.002 s gives 2000 for "us" and 2 for "ms".
double Shown(double seconds, const std::string& unit) { return unit == "us" ? seconds * 1e6 : seconds * 1e3; }
}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // With repetitions only the median counts; without them the single run does.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (!median && !single) continue;
        // The key is the function name without arguments, so runs that differ only in arguments
        // share one entry and the last one reported wins.
        Measured& m = measured_[run.run_name.function_name];
        // The adjusted time is in the run's own unit; dividing by the multiplier gives seconds, so
        // 2.5 ms becomes 2.5 / 1000 = 0.0025.
        m.Seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [name, counter] : run.counters) m.Counters[name] = counter.value;
    }
}

const RatioReporter::Measured* RatioReporter::Find(const std::string& name) const {
    auto found = measured_.find(name);
    return found == measured_.end() ? nullptr : &found->second;
}

void RatioReporter::Finalize() {
    ConsoleReporter::Finalize();
    // The console reporter writes through a C++ stream and the table through stdio, so this flush
    // keeps the table after the benchmark lines.
    GetOutputStream().flush();
    std::FILE* out = stdout;
    std::fprintf(out, "\nRatios (medians of this run)\n\n");
    std::fprintf(out, "| figure | time | reference | reference time | ratio | goal |\n");
    std::fprintf(out, "|---|---:|---|---:|---:|---:|\n");
    for (const Figure& f : figures_) {
        const Measured* s = Find(f.Subject);
        const Measured* r = Find(f.Reference);
        if (!s || !r || r->Seconds <= 0) continue;  // filtered out or failed
        const double subject = s->Seconds / f.SubjectCount;
        const double reference = r->Seconds / f.ReferenceCount;
        // For example 66 ms over 33 against 33 ms over 33 is 2 ms against 1 ms, ratio 2; a goal of
        // 1.5 then shows "MISSED 1.50".
        const double ratio = subject / reference;
        char goal[32] = "";
        if (f.Goal > 0) std::snprintf(goal, sizeof goal, "%s %.2f", ratio <= f.Goal ? "<=" : "MISSED", f.Goal);
        std::fprintf(out, "| %s | %.3f %s | %s | %.3f %s | %.3g | %s |\n", f.Subject.c_str(), Shown(subject, f.Unit),
                     f.Unit.c_str(), f.Reference.c_str(), Shown(reference, f.Unit), f.Unit.c_str(), ratio, goal);
    }
    for (const Budget& b : budgets_) {
        const Measured* s = Find(b.Subject);
        if (!s) continue;
        auto counter = s->Counters.find(b.SubtractCounter);
        if (counter == s->Counters.end()) continue;
        // With 4.3 ms measured, 1 ms in the counter and a count of 33, this is 0.0033 / 33 * 1e6 =
        // 100 us, or 0.50 of a 200 us budget.
        const double own = (s->Seconds - counter->second) / b.Count * 1e6;
        std::fprintf(out, "\n%s: own work per report %.2f us (writes excluded), %.2f of the %.0f us budget\n",
                     b.Subject.c_str(), own, own / b.BudgetMicroseconds, b.BudgetMicroseconds);
    }
    std::fflush(out);
}

}  // namespace qelt::bench
