#include "settings/Module1.h"

#include "app/NumberText.h"
#include "settings/SettingsFields.h"
#include "support/CurrentDirectory.h"
#include "support/WholeFileWrite.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

namespace qelt::settings {

namespace {

// The window keeps its position as a float: a value the float cannot hold is a failure.
std::optional<float> ToSingle(std::optional<double> value) {
    if (!value || !(std::fabs(*value) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*value);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\"\r\n"; }

}  // namespace

// The directory and the name joined by the system's own separator ("\" on Windows), even after a root.
std::string Module1::SettingsPath() const {
    return SettingsDir + char(std::filesystem::path::preferred_separator) + SettingsFileName;
}

void Module1::LoadSettings(WindowPlacement& window) {
    SettingsDir = support::CurrentDirectoryText();
    if (SettingsDir.empty()) return;  // no directory, no file: the design position stays

    // Anything but a plain file (a FIFO, a device) would block or never end; it counts as missing.
    if (!support::IsPlainFile(SettingsPath())) return;
    std::filebuf file;
    if (!file.open(SettingsPath(), std::ios::in | std::ios::binary)) return;
    SettingsFieldReader fields(file);

    std::string field;
    if (!fields.Next(field)) return;
    auto top = ToSingle(TextToNumber(field));
    if (!top || !window.SetTop(*top)) return;

    if (!fields.Next(field)) return;
    auto left = ToSingle(TextToNumber(field));
    if (!left || !window.SetLeft(*left)) return;

    if (!fields.Next(field)) return;
    SettingsExtra = field;
}

bool Module1::SaveSettings(const WindowPlacement& window, std::string& error) {
    const std::string path = SettingsPath();
    if (SettingsDir.empty()) {
        error = std::string("cannot write ") + SettingsFileName +
                ": the directory that was current at start could not be read; start Qelt from an existing directory";
        return false;
    }
    const std::string content =
        Quoted(NumberToText(window.Top())) + Quoted(NumberToText(window.Left())) + Quoted(SettingsExtra);
    // A file that may not be written keeps its old contents; a link updates the file it leads to.
    if (const support::WriteResult written = support::WriteWholeFile(path, content); !written) {
        error = "cannot write " + path + ": " + written.Reason;
        return false;
    }
    return true;
}

}  // namespace qelt::settings
