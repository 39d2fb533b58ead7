// `qelt send`: the LCD, Eprom and Show Eprom buttons from the command line, on any HID backend.
#pragma once

#include "cli/Cli.h"
#include "platform/HidPlatform.h"

#include <iosfwd>

namespace qelt::cli {

// RunSend on a backend the caller chose instead of the one QELT_HID names.
int RunSendOn(platform::HidPlatform& hid, const Args& args, std::ostream& out, std::ostream& err);

}  // namespace qelt::cli
