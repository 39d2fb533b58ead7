#include "settings/SettingsFields.h"

namespace qelt::settings {

namespace {
constexpr int EndOfFile = std::char_traits<char>::eof();
}

int SettingsFieldReader::Peek() { return in_.sgetc(); }
void SettingsFieldReader::Bump() { in_.sbumpc(); }

// Goes on after the next comma or line end; false when that takes more than `budget` bytes.
bool SettingsFieldReader::SkipPastSeparator(std::size_t budget) {
    for (std::size_t used = 0;; ++used) {
        const int c = Peek();
        if (c == EndOfFile) return true;
        if (used >= budget) return false;
        Bump();
        if (c == ',' || c == '\n') return true;
        if (c == '\r') {
            if (Peek() == '\n') Bump();
            return true;
        }
    }
}

bool SettingsFieldReader::Next(std::string& value) {
    value.clear();
    // What follows a quoted field is skipped only when another field is asked for.
    if (skipPending_) {
        skipPending_ = false;
        if (!SkipPastSeparator(skipBudget_)) return false;
    }
    std::size_t blanks = 0;
    while (Peek() == ' ') {
        if (++blanks > MaxSettingsFieldBytes) return false;
        Bump();
    }
    int c = Peek();
    if (c == EndOfFile) return false;

    if (c == '"') {
        Bump();
        while ((c = in_.sbumpc()) != EndOfFile && c != '"') {
            if (value.size() >= MaxSettingsFieldBytes) return false;
            value += static_cast<char>(c);
        }
        skipPending_ = true;
        skipBudget_ = MaxSettingsFieldBytes - value.size();
        return true;
    }
    while ((c = Peek()) != EndOfFile && c != ',' && c != '\r' && c != '\n') {
        if (value.size() >= MaxSettingsFieldBytes) return false;
        value += static_cast<char>(c);
        Bump();
    }
    return SkipPastSeparator(1);
}

}  // namespace qelt::settings
