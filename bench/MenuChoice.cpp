// qelt_menu_choice QELT PICTURE [ROUNDS]: a choice in the preview's menu of the Qt window, from the
// click on the item to the preview and Text1 painted, against `qelt convert` of the same picture
// with the same option as a whole process, in alternate rounds of one run. Prints the medians and
// their ratio for each tone the menu offers.
#include "app/frmMain.h"
#include "app/qt/MainWindow.h"
#include "backends/Backends.h"
#include "image/decode/files/FilePictures.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace qelt;
using Clock = std::chrono::steady_clock;

// The Qt window with its menu answered at once by the item given, as if the user chose it.
class AnsweredMenu final : public app::MainView {
public:
    explicit AnsweredMenu(app::MainWindow& window) : w_(window) {}
    int Answer = 0;

    std::optional<int> ShowMenu(const std::vector<app::MenuItem>&, int, int) override { return Answer; }
    std::optional<int> AskNumber(const std::string&, const std::string&, int value, int, int) override { return value; }
    void SetEnabled(app::Control c, bool e) override { w_.SetEnabled(c, e); }
    bool InverseChecked() const override { return w_.InverseChecked(); }
    void ShowText(const std::string& t) override { w_.ShowText(t); }
    void ShowPreview(const image::Preview& p) override { w_.ShowPreview(p); }
    std::optional<std::string> ShowOpen(const std::vector<app::FileFilter>& f, int i) override {
        return w_.ShowOpen(f, i);
    }
    void StartOpenAt(const std::string& p) override { w_.StartOpenAt(p); }
    std::optional<image::PixelPicture> ClipboardPicture() override { return w_.ClipboardPicture(); }
    void AddSlotItem(const std::string& t) override { w_.AddSlotItem(t); }
    std::string SlotText() const override { return w_.SlotText(); }
    int SlotListIndex() const override { return w_.SlotListIndex(); }
    void SetSlotListIndex(int i) override { w_.SetSlotListIndex(i); }
    void AddLogLine(const std::string& t) override { w_.AddLogLine(t); }
    void RemoveLogLine(int i) override { w_.RemoveLogLine(i); }
    void SelectLogLine(int i) override { w_.SelectLogLine(i); }
    app::PixelRect FrameRect() const override { return w_.FrameRect(); }
    app::PixelRect ClientRect() const override { return w_.ClientRect(); }
    void MoveFrameTo(int l, int t) override { w_.MoveFrameTo(l, t); }
    std::vector<app::PixelRect> ScreenAreas() const override { return w_.ScreenAreas(); }
    void Show() override { w_.Show(); }

private:
    app::MainWindow& w_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One `qelt convert` run to its end, its output thrown away.
double ConvertOnce(const std::string& qelt, const std::string& picture, const std::vector<std::string>& options) {
    std::vector<std::string> args = {qelt, "convert", picture, "--format", "bin", "-o", "/dev/null"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return Seconds(Clock::now() - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: qelt_menu_choice QELT PICTURE [ROUNDS]\n";
        return 2;
    }
    const std::string qelt = argv[1], picture = argv[2];
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    std::string error;
    auto platform = backends::CreatePlatform("virtual", error);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const std::unique_ptr<image::PictureDecoder> decoder = image::MakeFilePictureDecoder();
    app::MainWindow window;
    AnsweredMenu view(window);
    app::frmMain form(view, *platform, *decoder);
    window.ForwardTo(form);
    form.Load();
    form.OpenGivenFile(picture);
    QApplication::processEvents();

    const struct {
        const char* name;
        int item;
        std::vector<std::string> options;
    } tones[] = {
        {"Threshold (automatic)", app::MenuId::FirstTone + 1, {"--threshold", "auto"}},
        {"Floyd-Steinberg", app::MenuId::FirstTone + 3, {"--dither", "floyd-steinberg"}},
        {"Atkinson", app::MenuId::FirstTone + 4, {"--dither", "atkinson"}},
        {"Bayer", app::MenuId::FirstTone + 5, {"--dither", "bayer"}},
        {"Contain (colour rule)", app::MenuId::FirstFit + 1, {"--fit", "contain"}},
    };
    std::printf("| choice | menu choice to painted | qelt convert | ratio |\n|---|---:|---:|---:|\n");
    for (const auto& tone : tones) {
        std::vector<double> menu, convert;
        for (int round = 0; round < rounds; ++round) {
            convert.push_back(ConvertOnce(qelt, picture, tone.options));
            // Back to the defaults first, so that each timed choice is a change.
            view.Answer = app::MenuId::FirstTone;
            form.Picture1_ContextMenu(0, 0);
            view.Answer = app::MenuId::FirstFit;
            form.Picture1_ContextMenu(0, 0);
            QApplication::processEvents();
            view.Answer = tone.item;
            const Clock::time_point start = Clock::now();
            form.Picture1_ContextMenu(0, 0);
            window.repaint();  // the preview and Text1 painted now, not at the next turn of the loop
            menu.push_back(Seconds(Clock::now() - start));
        }
        std::printf("| %s | %.1f ms | %.1f ms | %.2f |\n", tone.name, 1000 * Median(menu), 1000 * Median(convert),
                    Median(menu) / Median(convert));
    }
    return 0;
}
