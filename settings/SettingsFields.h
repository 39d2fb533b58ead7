// The comma-separated field reader behind the settings file.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace qelt::settings {

// Longest field, counting what is skipped after its closing quote. The tool never writes one
// near this size; a longer one is a damaged file and fails, so a huge line is never read whole.
constexpr std::size_t MaxSettingsFieldBytes = std::size_t{1} << 20;

// Fields separated by commas or line ends (CR LF, LF or CR), quoted or not, blanks before them skipped.
class SettingsFieldReader {
public:
    explicit SettingsFieldReader(std::streambuf& in) : in_(in) {}

    // Reads the next field into `value`. False at the end of the input before a field begins,
    // or for a field longer than MaxSettingsFieldBytes.
    bool Next(std::string& value);

private:
    int Peek();
    void Bump();
    bool SkipPastSeparator(std::size_t budget);

    std::streambuf& in_;
    bool skipPending_ = false;
    std::size_t skipBudget_ = 0;
};

}  // namespace qelt::settings
