// Standard input kept in a file of its own, so that every decoder can open it by name.
#pragma once

#include "image/decode/PictureDecoder.h"

#include <cstdint>
#include <string>

namespace qelt::cli {

// The most standard input may hold: more than any picture that opens in a moment, and a bound on
// the copy an endless source would make.
constexpr std::uint64_t MaxStandardInputBytes = std::uint64_t{1} << 30;

// The file's name, read from standard input on the first call (later calls get the same file);
// empty with `error` set when it cannot be kept. Its first bytes are shown to `decoder` before
// the rest is read, so input that is no picture is refused at once. The file is this user's alone
// and gone when the program ends (see support/PrivateFile.h).
const std::string& StandardInputPath(const image::PictureDecoder& decoder, std::string& error);

}  // namespace qelt::cli
