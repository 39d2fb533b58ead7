#include "app/qt/DisplayStart.h"

#include "support/Environment.h"

#include <QString>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace qelt::app {

namespace {

struct HeldMessage {
    QtMsgType Type;
    const char* Category;  // Qt's categories are static texts
    QString Text;
};

// Qt's messages while the platform starts: held back, so that a failed start shows only the tool's
// message; replayed as they came when the start succeeds.
std::vector<HeldMessage> held;

}  // namespace

std::string NamedDisplay() {
    using support::EnvironmentText;
    if (const std::string platform = EnvironmentText("QT_QPA_PLATFORM"); !platform.empty())
        return "QT_QPA_PLATFORM=" + platform;
    std::string named;
    if (const std::string display = EnvironmentText("DISPLAY"); !display.empty()) named = "DISPLAY=" + display;
    if (const std::string wayland = EnvironmentText("WAYLAND_DISPLAY"); !wayland.empty())
        named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return named;
}

namespace {

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        held.push_back({type, context.category, text});
        return;
    }
    // The first warning names the cause ("could not connect to display :99"); Qt's fatal text only
    // says that no platform plugin could start.
    std::string reason = NamedDisplay() + " cannot be opened";
    for (const HeldMessage& message : held)
        if (message.Type == QtWarningMsg) {
            reason += ": " + message.Text.toStdString();
            break;
        }
    ReportNoDisplay(reason);
    std::_Exit(2);  // nothing has been opened or changed yet
}

}  // namespace

void ReportNoDisplay(const std::string& reason) {
    std::cerr << "qelt: there is no display to open the window on (" << reason
              << ").\nRun it from a desktop session, or use a command that needs no display: qelt --help\n";
}

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(&Hold);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : held)
        qt_message_output(message.Type, QMessageLogContext(nullptr, 0, nullptr, message.Category), message.Text);
    held.clear();
    return application;
}

}  // namespace qelt::app
