/*
 * Sorts a command's arguments into plain words and options, then reads typed values from the
 * options. ParseArgs runs first and fills ParsedArgs; Choose and the Read functions look options
 * up there through Last. Complaints travel as text, where an empty string means success. An option
 * that was not given leaves the caller's variable alone, so defaults are set before reading.
 */
#include "cli/Options.h"

#include "support/ListText.h"
#include "support/WholeNumber.h"
#include "support/png/DotGrid.h"

#include <cctype>
#include <optional>

namespace qelt::cli {

namespace {

// Commands is a bit mask, so an option that belongs to another command is not found here and is
// reported as unknown. An empty Short means there is no short form.
const OptionInfo* Find(const std::string& name, Command command) {
    for (const OptionInfo& o : Options())
        if ((o.Commands & command) != 0 && (name == o.Name || (*o.Short && name == o.Short))) return &o;
    return nullptr;
}

// "-1", "-2.5": a number given as a word (a slot), not an option.
bool IsNumberWord(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

}  // namespace

std::string UnknownValue(const std::string& option, const std::string& value, const char* choices) {
    return "unknown value '" + value + "' for " + option + ": use " + choices;
}

// True with index untouched when the option is absent, so a caller that must tell that from the
// first choice also asks Has.
bool Choose(const ParsedArgs& parsed, const char* option, const char* choices, int& index, std::string& complaint) {
    const std::string* value = parsed.Last(option);
    if (value == nullptr) return true;
    index = support::ListIndex(choices, *value);
    if (index < 0) complaint = UnknownValue(option, *value, choices);
    return index >= 0;
}

bool ParsedArgs::Has(const std::string& name) const { return Last(name) != nullptr; }

const std::string* ParsedArgs::Last(const std::string& name) const {
    // Searches from the back so that the last of a repeated option wins: --zoom 2 --zoom 3 gives
    // 3.
    for (auto it = Given.rbegin(); it != Given.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}

std::string ReadZoom(const ParsedArgs& parsed, int& zoom) {
    const std::string* value = parsed.Last("--zoom");
    if (value == nullptr) return {};
    const std::optional<int> read = support::ReadWholeNumber(*value, 1, support::MaxZoom);
    if (!read)
        return "--zoom takes a whole number from 1 to " + std::to_string(support::MaxZoom) + ", not '" + *value + "'";
    zoom = *read;
    return {};
}

std::string ReadSize(const ParsedArgs& parsed, image::DotSize& size) {
    const std::string* value = parsed.Last("--size");
    if (value == nullptr) return {};
    const std::size_t x = value->find('x');
    const std::optional<int> width =
        support::ReadWholeNumber(std::string_view(*value).substr(0, x), 1, image::MaxDotSide);
    // The check for a missing x is needed: npos + 1 wraps to 0, so "16" would otherwise be read as
    // 16x16.
    const std::optional<int> height =
        x == std::string::npos ? std::nullopt
                               : support::ReadWholeNumber(std::string_view(*value).substr(x + 1), 1, image::MaxDotSide);
    if (!width || !height)
        return "--size takes WxH in dots, 1 to " + std::to_string(image::MaxDotSide) +
               " a side (such as 16x16), not '" + *value + "'";
    size = {*width, *height};
    return {};
}

std::string ReadLayout(const ParsedArgs& parsed, image::ByteLayout& layout) {
    int index = 0;
    std::string complaint;
    if (!Choose(parsed, "--layout", LayoutChoices, index, complaint)) return complaint;
    // Without Has, an absent option would replace the caller's layout with choice 0. The cast
    // needs LayoutChoices in the order of the ByteLayout values.
    if (parsed.Has("--layout")) layout = static_cast<image::ByteLayout>(index);
    return {};
}

std::string ParseArgs(const Args& args, Command command, ParsedArgs& parsed) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" even "--zoom" is a word. The test for an empty argument must come before
        // arg[0] is looked at.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-' || IsNumberWord(arg)) {
            parsed.Words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool haveValue = false;
        // Only long options split, and at the first "=": "--output=a=b" has the value "a=b".
        if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            haveValue = true;
        }
        const OptionInfo* option = Find(name, command);
        if (option == nullptr) return "unknown option '" + arg + "'";
        // An empty Value text in the table marks a flag.
        if (!*option->Value) {
            if (haveValue) return std::string(option->Name) + " takes no value";
            if (name == "--help" || name == "-h") parsed.Help = true;
            parsed.Given.emplace_back(option->Name, "");
            continue;
        }
        if (!haveValue) {
            if (i + 1 >= args.size()) return name + " needs a value: " + option->Value;
            // The next argument is taken whatever it looks like, so "--output -" works; the ++i
            // keeps it from being parsed again.
            value = args[++i];
        }
        if (value.empty()) return name + " needs a value: " + option->Value;
        // Stores the table's Name rather than the spelling typed, so a lookup by that name also
        // finds the short form.
        parsed.Given.emplace_back(option->Name, value);
    }
    return {};
}

}  // namespace qelt::cli
