#include "settings/Module1.h"

#include "app/NumberText.h"
#include "settings/SettingsFields.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <system_error>

namespace qelt::settings {

namespace {

// The window keeps its position as a float: a value the float cannot hold is a failure.
std::optional<float> ToSingle(std::optional<double> value) {
    if (!value || !(std::fabs(*value) <= std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(*value);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\"\r\n"; }

std::string RandomSuffix() {
    static std::mt19937 generator{std::random_device{}()};
    static const char* const hex = "0123456789abcdef";
    std::string suffix;
    for (std::uint32_t bits = static_cast<std::uint32_t>(generator()), i = 0; i < 8; ++i, bits >>= 4) suffix += hex[bits & 0xF];
    return suffix;
}

std::string ErrnoText(int code) { return std::generic_category().message(code); }

}  // namespace

std::string Module1::SettingsPath() const { return SettingsDir + "/" + SettingsFileName; }

void Module1::LoadSettings(WindowPlacement& window) {
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    SettingsDir = ec ? std::string() : current.string();
    if (SettingsDir.empty()) return;  // no directory, no file: the design position stays

    // Anything but a plain file (a FIFO, a device) would block or never end; it counts as missing.
    if (!std::filesystem::is_regular_file(SettingsPath(), ec)) return;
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
    const std::string content = Quoted(NumberToText(window.Top())) + Quoted(NumberToText(window.Left())) +
                                Quoted(SettingsExtra);
    auto fail = [&](const std::string& reason) {
        error = "cannot write " + path + ": " + reason;
        return false;
    };

    // Write beside the old file and rename over it, so a failed write never costs the old settings.
    std::string temporary;
    std::FILE* out = nullptr;
    for (int attempt = 0; attempt < 16 && !out; ++attempt) {
        temporary = path + ".tmp-" + RandomSuffix();
        errno = 0;
        out = std::fopen(temporary.c_str(), "wbx");
        if (!out && errno != EEXIST) return fail(ErrnoText(errno));
    }
    if (!out) return fail(ErrnoText(EEXIST));

    errno = 0;
    bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size();
    written = std::fflush(out) == 0 && written;
    int writeError = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        writeError = errno;
    }
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(temporary, ec);
        return fail(ErrnoText(writeError ? writeError : EIO));
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail(ec.message());
    }
    return true;
}

}  // namespace qelt::settings
