// The command line's options, one table for parsing, the help texts, the manual page and completion.
#pragma once

#include "cli/Cli.h"
#include "image/output/ByteLayout.h"
#include "image/prepare/Dots.h"

#include <string>
#include <vector>

namespace qelt::cli {

// The subcommands an option belongs to, as bits.
enum Command : unsigned {
    CommandConvert = 1,
    CommandSend = 2,
    CommandRender = 4,
    CommandDevices = 8,
    CommandPlay = 16
};

struct OptionInfo {
    const char* Name;   // "--threshold"
    const char* Short;  // "-o", or empty
    const char* Value;  // what follows it ("N|N%|auto"), empty for a switch
    const char* Help;   // one line
    unsigned Commands;
};

const std::vector<OptionInfo>& Options();

// What convert --format writes, the value list of its option.
constexpr const char* FormatChoices = "hex|bin|asm|listing|c|pbm|xbm|png";
// --layout's, in the order of image::ByteLayout, and --directive's.
constexpr const char* LayoutChoices = "page-lsb|page-msb|rows-msb|rows-lsb";
constexpr const char* DirectiveChoices = "DB|db|.db|.byte|dt";
// --storage's, in the order of image::Storage, and play --input's.
constexpr const char* StorageChoices = "static|extern";
constexpr const char* InputChoices = "pbm|raw";

// The help of one subcommand: its forms and its options, one line each.
std::string CommandUsage(Command command);

// The words and options of one subcommand's arguments, in the order given.
struct ParsedArgs {
    std::vector<std::string> Words;
    std::vector<std::pair<std::string, std::string>> Given;  // option name, value ("" for a switch)
    bool Help = false;

    bool Has(const std::string& name) const;
    const std::string* Last(const std::string& name) const;  // the value given last, or null
};

// The complaint for a value that is none of `choices` ("a|b|c").
std::string UnknownValue(const std::string& option, const std::string& value, const char* choices);

// The place of `option`'s last value among `choices` into `index` when the option is given; false
// with the complaint when the value is none of them.
bool Choose(const ParsedArgs& parsed, const char* option, const char* choices, int& index, std::string& complaint);

// --zoom's value into `zoom` when given; empty on success, else the complaint.
std::string ReadZoom(const ParsedArgs& parsed, int& zoom);

// --size WxH into `size`, and --layout into `layout`, when given; empty on success, else the complaint.
std::string ReadSize(const ParsedArgs& parsed, image::DotSize& size);
std::string ReadLayout(const ParsedArgs& parsed, image::ByteLayout& layout);

// Empty on success, else the complaint (one line). "-" alone is a word (standard input), and so
// is a word such as "-1" (a number); "--" ends the options.
std::string ParseArgs(const Args& args, Command command, ParsedArgs& parsed);

}  // namespace qelt::cli
