// Fuzzes the settings file reader: any bytes as Qelt.INI, then a save and a second read.
#include "app/NumberText.h"
#include "settings/Module1.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

using qelt::settings::Module1;

// Where a window stands until the file moves it. FuzzWindow and Expected both start here, so a
// field the reader refuses must leave the two equal.
constexpr float kDesignTop = 7965;
constexpr float kDesignLeft = 19410;
constexpr float kLimit = 1e7f;  // the fake window refuses positions beyond this

class FuzzWindow : public qelt::settings::WindowPlacement {
public:
    float top = kDesignTop;
    float left = kDesignLeft;
    float Top() const override { return top; }
    float Left() const override { return left; }
    bool SetTop(float twips) override { return Accept(twips, top); }
    bool SetLeft(float twips) override { return Accept(twips, left); }

private:
    static bool Accept(float twips, float& field) {
        // Written as a negated `<=` so that NaN, which compares false with everything, is refused
        // too. A refused value leaves the field as it was.
        if (!(std::fabs(twips) <= kLimit)) return false;
        field = twips;
        return true;
    }
};

// The file as the reader should see it, read from memory in one piece: what each step yields.
struct Expected {
    float top = kDesignTop;
    float left = kDesignLeft;
    std::string extra;
};

// A second reading of the same fields, split at commas or line ends, to hold the real reader
// against. Keeps only a reference, so the bytes must outlive it. From `"1"x,2` Next gives 1, then
// passes over x and the comma and gives 2.
class MemoryFields {
public:
    explicit MemoryFields(const std::string& bytes) : s_(bytes) {}
    bool Next(std::string& value) {
        value.clear();
        if (skip_) {
            while (pos_ < s_.size() && s_[pos_] != ',' && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
            EatSeparator();
            skip_ = false;
        }
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
        // Nothing but blanks left means no field, while an empty field before a separator counts:
        // `,5` gives an empty text, then 5.
        if (pos_ == s_.size()) return false;
        if (s_[pos_] == '"') {
            const std::size_t close = s_.find('"', pos_ + 1);
            // An unclosed quote takes the rest of the file, commas and line ends included.
            const std::size_t end = close == std::string::npos ? s_.size() : close;
            value = s_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = close == std::string::npos ? s_.size() : close + 1;
            skip_ = true;
            return true;
        }
        const std::size_t end = std::min(s_.find_first_of(",\r\n", pos_), s_.size());
        value = s_.substr(pos_, end - pos_);
        pos_ = end;
        EatSeparator();
        return true;
    }

private:
    void EatSeparator() {
        if (pos_ == s_.size()) return;
        const char c = s_[pos_++];
        // CR LF is one separator; a lone CR or LF is one too, so LF CR encloses an empty field.
        if (c == '\r' && pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
    }
    const std::string& s_;
    std::size_t pos_ = 0;
    bool skip_ = false;
};

std::optional<float> Position(const std::string& field) {
    const auto value = qelt::TextToNumber(field);
    // The range is tested before the cast, since converting a double outside float's range is
    // undefined. The limit is then tested on the rounded float, as the window does: 10000000.4
    // becomes 10000000 and is taken.
    if (!value || !(std::fabs(*value) <= std::numeric_limits<float>::max())) return std::nullopt;
    const float f = static_cast<float>(*value);
    if (!(std::fabs(f) <= kLimit)) return std::nullopt;
    return f;
}

// Stops at the first field that is missing or no position and keeps what came before:
// `100,20000000,x` gives Top 100, Left still 19410 and an empty extra.
Expected Reference(const std::string& bytes) {
    Expected e;
    MemoryFields fields(bytes);
    std::string field;
    if (!fields.Next(field)) return e;
    const auto top = Position(field);
    if (!top) return e;
    e.top = *top;
    if (!fields.Next(field)) return e;
    const auto left = Position(field);
    if (!left) return e;
    e.left = *left;
    if (fields.Next(field)) e.extra = field;
    return e;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "settings_fuzzer: %s\n", what);
    std::abort();
}

bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path gDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gDir = std::filesystem::temp_directory_path() / ("qelt-fuzz-settings-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(gDir);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(gDir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = gDir / qelt::settings::SettingsFileName;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    // The reader works in the current directory; libFuzzer's own files stay where it was started.
    struct InDirectory {
        // Members are initialised before the constructor's body runs, so this holds the old
        // directory, not gDir. The destructor goes back there when the run returns.
        std::filesystem::path previous = std::filesystem::current_path();
        InDirectory() { std::filesystem::current_path(gDir); }
        ~InDirectory() { std::filesystem::current_path(previous); }
    } inDirectory;

    Module1 module;
    FuzzWindow window;
    module.LoadSettings(window);
    const Expected expected = Reference(bytes);
    if (!Same(window.top, expected.top)) Fail("Top differs from the file's first field");
    if (!Same(window.left, expected.left)) Fail("Left differs from the file's second field");
    if (module.SettingsExtra != expected.extra) Fail("SettingsExtra differs from the file's third field");

    std::string error;
    if (!module.SaveSettings(window, error)) Fail(error.c_str());
    // A positive number carries a leading blank in the sign's place, so Top 120 is expected as `"
    // 120"`.
    const std::string written = "\"" + qelt::NumberToText(window.top) + "\"\r\n\"" + qelt::NumberToText(window.left) +
                                "\"\r\n\"" + module.SettingsExtra + "\"\r\n";
    if (ReadAll(file) != written) Fail("the saved file is not the three lines");

    Module1 again;
    FuzzWindow fresh;
    again.LoadSettings(fresh);
    if (!Same(fresh.top, window.top) || !Same(fresh.left, window.left)) Fail("saved position did not read back");
    // Nothing is escaped, so only a value without a double quote can come back whole.
    if (module.SettingsExtra.find('"') == std::string::npos && again.SettingsExtra != module.SettingsExtra)
        Fail("saved SettingsExtra did not read back");

    // The settings file itself is the one entry allowed; the directory is kept from run to run.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(gDir)) ++entries;
    if (entries != 1) Fail("the save left a temporary file behind");
    return 0;
}
