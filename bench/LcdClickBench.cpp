#include "bench/Registry.h"
#include "bench/TimedPlatform.h"

#include "app/ControlLayout.h"
#include "app/qt/LogListView.h"
#include "commands/ControllerCommands.h"
#include "device/DeviceLink.h"
#include "device/DiagnosticLog.h"
#include "platform/virtual/VirtualControllerPlatform.h"
#include "protocol/ControllerProtocol.h"
#include "testing/device/DeviceLinkProbe.h"

#include <QCoreApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace qelt::bench {

namespace {

constexpr int ReportsPerClick = 1 + protocol::ImageBlocks;
constexpr double BudgetMicroseconds = 50;
constexpr int LongSearchLines = 20000 * 30;

class FirstSlot final : public commands::SlotField {
public:
    std::string Text() const override { return " 0"; }
    int ListIndex() const override { return 0; }
    void SetListIndex(int) override {}
};

// The window's side of a click: the link on the virtual controller, the log, the display image.
struct ClickRig {
    TimedPlatform Platform{platform::CreateVirtualControllerPlatform()};
    device::DiagnosticLog Log;
    device::DeviceLink Link{Platform, Log};
    image::DisplayBuffer Buffer{};
    FirstSlot Slot;
    commands::ControllerCommands Commands{Link, Buffer, Slot};

    ClickRig() {
        std::mt19937 random(1024);
        for (int i = 1; i <= image::ImageBytes; ++i) Buffer[i] = static_cast<std::uint8_t>(random());
    }

    // The first click finds the controller; the benchmark times the clicks after it.
    bool FindController(benchmark::State& state) {
        Commands.Lcd();
        if (!Link.Found()) {
            state.SkipWithError("the virtual controller was not found");
            return false;
        }
        return true;
    }
};

void TimeClicks(benchmark::State& state, ClickRig& rig, bool processEvents) {
    rig.Platform.ResetWriteSeconds();
    for (auto _ : state) {
        rig.Commands.Lcd();
        if (processEvents) QCoreApplication::processEvents();
    }
    state.counters["write_s"] = benchmark::Counter(rig.Platform.WriteSeconds(), benchmark::Counter::kAvgIterations);
}

template <typename ListView>
void RegisterWindowClick(const char* name) {
    benchmark::RegisterBenchmark(name, [](benchmark::State& state) {
        ClickRig rig;
        QListWidget list;
        list.resize(app::TwipsToPixels(app::PlaceOf(app::Control::lstResults).Twips.Width),
                    app::TwipsToPixels(app::PlaceOf(app::Control::lstResults).Twips.Height));
        list.show();
        ListView view(list);
        rig.Log.AddObserver(&view);
        if (rig.FindController(state)) {
            QCoreApplication::processEvents();
            TimeClicks(state, rig, true);
        }
        rig.Log.RemoveObserver(&view);
    })->Unit(benchmark::kMicrosecond);
}

}  // namespace

void RegisterLcdClickBenchmarks(RatioReporter& reporter) {
    // The floor: the 33 reports of a click written straight to the controller, nothing else.
    benchmark::RegisterBenchmark("LcdClick/bare writes", [](benchmark::State& state) {
        ClickRig rig;
        if (!rig.FindController(state)) return;
        const std::uint32_t length = testing::StateOf(rig.Link).DeviceCaps.OutputReportByteLength;
        std::vector<std::vector<std::uint8_t>> reports(ReportsPerClick, std::vector<std::uint8_t>(length, 0));
        reports[0][1 + protocol::CommandMarkIndex] = protocol::CommandMark;
        reports[0][1 + protocol::CommandCodeIndex] = protocol::CommandLcd;
        for (int b = 0; b < protocol::ImageBlocks; ++b)
            for (std::uint32_t j = 0; j + 1 < length && j < protocol::ImageBlockBytes; ++j)
                reports[b + 1][j + 1] = rig.Buffer[1 + b * protocol::ImageBlockBytes + j];
        const platform::Handle handle = testing::StateOf(rig.Link).HIDHandle;
        for (auto _ : state) {
            for (const auto& report : reports) {
                std::uint32_t written = 0;
                rig.Platform.WriteFile(handle, report.data(), length, &written, nullptr);
                benchmark::DoNotOptimize(written);
            }
        }
    })->Unit(benchmark::kMicrosecond);

    // The click with the log and its upkeep, nobody watching the log.
    benchmark::RegisterBenchmark("LcdClick/log only", [](benchmark::State& state) {
        ClickRig rig;
        if (!rig.FindController(state)) return;
        TimeClicks(state, rig, false);
    })->Unit(benchmark::kMicrosecond);

    // The click after a search through 20 000 interfaces, whose 30 lines each the log still holds:
    // each send trims 100 lines near the top. A hundred clicks leave it above 270 000 lines.
    benchmark::RegisterBenchmark("LcdClick/long log",
                                 [](benchmark::State& state) {
                                     ClickRig rig;
                                     for (int line = 0; line < LongSearchLines; ++line)
                                         rig.Log.AddItem("  Vendor ID: 46D");
                                     if (!rig.FindController(state)) return;
                                     TimeClicks(state, rig, false);
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(100);

    // The click as the window runs it: the log mirrored into the shown list box, then the repaint.
    RegisterWindowClick<app::LogListView>("LcdClick/window list");

    for (const char* click : {"LcdClick/log only", "LcdClick/long log", "LcdClick/window list"}) {
        reporter.AddFigure({click, "LcdClick/bare writes", ReportsPerClick, ReportsPerClick, "us"});
        reporter.AddBudget({click, "write_s", ReportsPerClick, BudgetMicroseconds});
    }
}

}  // namespace qelt::bench
