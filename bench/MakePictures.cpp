// qelt_bench_pictures FOLDER: writes the benchmark pictures, for timings of whole processes.
#include "bench/BenchPictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: qelt_bench_pictures FOLDER\n";
        return 2;
    }
    // Qt picks its platform plugin while QGuiApplication is constructed, so the variable has to be
    // set before that line. Offscreen lets the tool run without a display, and a value the caller
    // has set is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    const std::string folder = argv[1];
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        std::cerr << "qelt_bench_pictures: cannot make the folder " << folder << '\n';
        return 1;
    }
    std::string error;
    if (!qelt::bench::WriteBenchPictures(folder, error)) {
        std::cerr << "qelt_bench_pictures: " << error << '\n';
        return 1;
    }
    // Reached only after the writing succeeded, so standard output carries just name and path
    // pairs.
    for (const auto& picture : qelt::bench::BenchPictures())
        std::cout << picture.Name << ' ' << qelt::bench::PicturePath(folder, picture) << '\n';
    return 0;
}
