// The console a command runs in: Ctrl+C as a request to stop, whether a stream is a terminal, and
// standard input read in pieces that an interrupt can cut short.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelt::support {

// From now on Ctrl+C (SIGINT) only raises a flag the caller looks at, and cuts a blocked read of
// standard input short; the program ends when the caller chooses.
void CatchInterrupt();
bool InterruptRequested();

// Whether standard error is a terminal that a line redrawn in place suits.
bool StandardErrorIsTerminal();

// Up to `size` bytes of standard input into `bytes`, waiting for at least one: the count read,
// 0 at the end of the input, -1 when it cannot be read or an interrupt came first.
std::ptrdiff_t ReadStandardInput(std::uint8_t* bytes, std::size_t size);

// Standard input read as bytes, with no text translation.
void BinaryStandardInput();

}  // namespace qelt::support
