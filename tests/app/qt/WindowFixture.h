// The Qt window headless for tests: a scripted dialog, a simulated HID backend, a scratch current directory.
#pragma once

#include "tests/app/ScratchDirectory.h"

#include "app/qt/QtWindow.h"
#include "image/decode/files/FilePictures.h"
#include "testing/simulated/SimulatedHid.h"
#include "platform/virtual/VirtualControllerPlatform.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace qelt::testing {

// Answers the Open dialog with a path set beforehand, or cancels; remembers what it was asked.
class ScriptedDialog final : public app::CommonDialog {
public:
    std::optional<QString> Answer;
    QStringList Descriptions, Patterns;
    int FilterIndex = 0;
    int Shown = 0;
    QString Start;

    void StartAt(const QString& path) override { Start = path; }
    std::optional<QString> ShowOpen(const QStringList& descriptions, const QStringList& patterns,
                                    int filterIndex) override {
        Descriptions = descriptions;
        Patterns = patterns;
        FilterIndex = filterIndex;
        ++Shown;
        return Answer;
    }
};

inline QApplication& Application() {
    static int argc = 1;
    static char name[] = "frmMainTest";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The controller as the virtual one describes it: 2007:484F with 33-byte output reports.
inline platform::SimulatedInterface Controller() { return platform::VirtualControllerInterface(); }

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Application(); }
    void TearDown() override { window_.reset(); }

    // Makes the window and runs its Load handler.
    app::MainWindow& Open() {
        window_ = std::make_unique<app::QtWindow>(hid_, *decoder_, &dialog_);
        window_->Form.Load();
        return window_->View;
    }
    app::frmMain& Form() { return window_->Form; }

    // Saves a picture into the scratch directory and returns its path.
    QString SavePicture(const QImage& picture, const char* name) {
        const QString path = QString::fromStdString((dir_ / name).string());
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    ScratchDirectory scratch_;
    const std::filesystem::path& dir_ = scratch_.Path();
    platform::SimulatedHid hid_;
    std::unique_ptr<image::PictureDecoder> decoder_ = image::MakeFilePictureDecoder();  // the window's own
    ScriptedDialog dialog_;
    std::unique_ptr<app::QtWindow> window_;
};

}  // namespace qelt::testing
