/*
 * Turns a picture's path into a C identifier, or checks a name that was given. ArrayName repairs
 * what it gets and IsArrayName only accepts or refuses, but both hold to the same rules and share
 * the keyword list.
 */
#include "cli/ArrayName.h"

#include <cctype>
#include <filesystem>

namespace qelt::cli {

namespace {

// The list includes words that became keywords in C23, such as nullptr and constexpr, so a name
// avoids them under older standards too.
bool IsCKeyword(const std::string& word) {
    static const char* const Keywords[] = {
        "auto",     "break",     "case",          "char",        "const",    "continue", "default",  "do",
        "double",   "else",      "enum",          "extern",      "float",    "for",      "goto",     "if",
        "inline",   "int",       "long",          "register",    "restrict", "return",   "short",    "signed",
        "sizeof",   "static",    "struct",        "switch",      "typedef",  "union",    "unsigned", "void",
        "volatile", "while",     "bool",          "true",        "false",    "nullptr",  "alignas",  "alignof",
        "typeof",   "constexpr", "static_assert", "thread_local"};
    for (const char* keyword : Keywords)
        if (word == keyword) return true;
    return false;
}

}  // namespace

std::string ArrayName(const std::string& picture) {
    std::string name = picture == "-" ? "image" : std::filesystem::path(picture).stem().string();
    // Works byte by byte: a letter of two UTF-8 bytes becomes two underscores, whatever the locale
    // calls a letter.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 0x7F) c = '_';
    // Must come before name[0] is read.
    if (name.empty()) return "image";
    if (std::isdigit(static_cast<unsigned char>(name[0]))) name = "_" + name;
    // "int.png" gives int_.
    if (IsCKeyword(name)) name += '_';
    return name;
}

bool IsArrayName(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || IsCKeyword(name)) return false;
    for (const char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') || static_cast<unsigned char>(c) > 0x7F)
            return false;
    return true;
}

}  // namespace qelt::cli
