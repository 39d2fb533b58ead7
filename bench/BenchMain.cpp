// qelt_bench: the in-process benchmarks; each figure ends up as a ratio against a reference of the same run.
#include "bench/BenchPictures.h"
#include "bench/RatioReporter.h"
#include "bench/Registry.h"

#include <QApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The list box of the click benchmark needs a GUI, never a screen.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Medians of five runs each, shown as aggregates only, unless the caller says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string defaults[] = {"--benchmark_repetitions=5", "--benchmark_display_aggregates_only=true"};
    for (std::string& flag : defaults) {
        const std::string name = flag.substr(0, flag.find('='));
        bool given = false;
        for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind(name, 0) == 0;
        if (!given) args.push_back(flag.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    // The reference decodes must not trip Qt's default 128 MB limit on the camera pictures.
    QImageReader::setAllocationLimit(0);

    QTemporaryDir folder;
    std::string error;
    if (!folder.isValid() || !qelt::bench::WriteBenchPictures(folder.path().toStdString(), error)) {
        std::cerr << "qelt_bench: cannot write the pictures: "
                  << (error.empty() ? folder.errorString().toStdString() : error) << '\n';
        return 1;
    }

    qelt::bench::RatioReporter reporter;
    qelt::bench::RegisterDigitizerBenchmarks(reporter);
    qelt::bench::RegisterOpenBenchmarks(folder.path().toStdString(), reporter);
    qelt::bench::RegisterExactRowBenchmarks(folder.path().toStdString(), reporter);
    qelt::bench::RegisterLcdClickBenchmarks(reporter);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
