/*
 * Builds the help and version texts from one option table and a few fixed blocks. Each table row
 * carries a mask of the commands that accept the option; the help for one command filters rows by
 * that mask, while the full help prints every row and turns the mask into letters. Adding an
 * option therefore takes one row, but adding a command also touches the usage forms, the switch in
 * CommandUsage and the letters in UsageText.
 */
#include "cli/Cli.h"
#include "cli/Options.h"

#include <algorithm>

namespace qelt::cli {

namespace {

// Masks for the table's last column. Play shares the options that shape a picture but not those in
// PrepareOne, which pick frames or the page size.
constexpr unsigned Prepare = CommandConvert | CommandSend | CommandPlay;
constexpr unsigned PrepareOne = CommandConvert | CommandSend;

// CommandUsage picks these lines by position: 1 is convert, 2 to 4 send, 5 render, 6 play and 7
// devices. A line inserted or moved here needs those indexes changed too.
const char* const Forms[] = {
    "  qelt [PICTURE]                            open the window (with PICTURE loaded)",
    "  qelt convert PICTURE... [options]         write the page image of PICTURE (- reads stdin), or of a set into one",
    "  qelt send lcd PICTURE [options]           show PICTURE on the display",
    "  qelt send eprom SLOT PICTURE... [options] store PICTUREs in EEPROM slots from SLOT (0 to 63)",
    "  qelt send show                            show what the EEPROM holds",
    "  qelt render IMAGE [options]               draw a page image (.bin or .hex) as a PNG",
    "  qelt play SOURCE... [options]             play an animation, pictures, a video or a stream (-)",
    "  qelt devices                              list the HID interfaces of this machine",
    "  qelt --help | --version",
};

// Lists the options that share at least one bit with `commands`, in table order.
std::string OptionLines(unsigned commands) {
    std::string text;
    for (const OptionInfo& o : Options()) {
        if ((o.Commands & commands) == 0) continue;
        std::string left = "  ";
        // An absent short name or value is an empty string, not null, so reading its first
        // character is enough to test for it.
        if (*o.Short) left += std::string(o.Short) + ", ";
        left += o.Name;
        if (*o.Value) left += std::string(" ") + o.Value;
        // Help text starts at column 40 where the left part leaves room. "  -o, --output FILE" is
        // 19 characters and is padded; "  --dither floyd-steinberg|atkinson|bayer" is 41, which
        // resizing to 40 would cut, so it gets two spaces instead.
        if (left.size() < 40)
            left.resize(40, ' ');
        else
            left += "  ";
        text += left + o.Help + "\n";
    }
    return text;
}

const char* const Environment =
    "Environment:\n"
    "  QELT_HID=virtual      use the virtual controller instead of the USB device\n"
    "  QELT_VIRTUAL_LOG      file the virtual controller appends each report to, as hex\n"
    "  QELT_VIRTUAL_DISPLAY  PNG file the virtual controller saves its display to\n"
    "  QELT_VIRTUAL_RECORD   folder the virtual controller keeps every image in, with its time\n"
    "  QELT_VIRTUAL_TIMING   bus: the virtual controller takes one report a millisecond, as USB\n";

// The codes differ by command because send reports a picture that fails to load through
// UsageError, while render returns ExitFailure for an unreadable image. Keep this text in step
// with those returns.
const char* const ExitStatus =
    "Exit status: 0 success; 1 picture or image not readable (convert, render), controller not found\n"
    "or a write failed (send), no list of the interfaces (devices); 2 usage error, or for send an\n"
    "unloadable picture or a slot out of range; for play 1 as for send or a source that cannot be\n"
    "read, 130 stopped by Ctrl+C.\n";

// The two rules can disagree on the same dot. Under the second, any blue turns a dot off, since
// 65536 alone exceeds 10000, while R 15, G 39, B 0 gives 9999 and is on.
const char* const Luminance =
    "Tone options work on each dot's luminance, 0.299 R + 0.587 G + 0.114 B (0 black, 255 white),\n"
    "of the picture area-averaged to 128 x 64; without any, a dot is on when R + 256 G + 65536 B < 10000,\n"
    "as in the window.\n";

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. A row holds the name, short name, value, help and command mask, in that order; an
// empty value prints no value word.
const std::vector<OptionInfo>& Options() {
    // One option a row, as --help lists them.
    // clang-format off
    static const std::vector<OptionInfo> Options = {
        {"--inverse", "", "", "turn every dot the other way, as the window's Inverse box", Prepare},
        {"--threshold", "", "N|N%|auto", "a dot is on when its luminance is below N (0-255), or Otsu's level", Prepare},
        {"--dither", "", "floyd-steinberg|atkinson|bayer", "dither instead of a threshold (bayer: 8 x 8 ordered)", Prepare},
        {"--brightness", "", "N", "add N percent (-100 to 100) to the luminance", Prepare},
        {"--contrast", "", "N", "spread the luminance N percent (-100 to 100) about mid grey", Prepare},
        {"--gamma", "", "G", "gamma 0.1 to 10 on the luminance (above 1 lightens)", Prepare},
        {"--fit", "", "stretch|contain|cover|none", "stretch (the window's), letterbox, crop the centre, or 1:1", Prepare},
        {"--offset", "", "X,Y", "move the placed picture X dots right and Y down", Prepare},
        {"--rotate", "", "0|90|180|270", "turn the picture clockwise (before --flip)", Prepare},
        {"--flip", "", "h|v", "mirror the picture left to right (h) or top to bottom (v)", Prepare},
        {"--background", "", "white|black", "colour of letterbox bars and transparent pixels (white)", Prepare},
        {"--frame", "", "N", "take frame N (from 0) of an animated GIF or multi-page TIFF", PrepareOne},
        {"--size", "", "WxH", "dots of the page image, 1 to 1024 a side (128x64, the display's; send takes no other)",
         PrepareOne | CommandRender},
        {"--all-frames", "", "", "every frame of each picture: convert into one output, send eprom into successive slots",
         PrepareOne},
        {"--quiet", "", "", "send: print only the outcome, not the diagnostic log", CommandSend},
        {"--delay", "", "MS", "play: milliseconds each picture or page stays when the file gives none (1000)", CommandPlay},
        {"--fps", "", "N", "play: N frames a second instead of the file's times (a stream: 30)", CommandPlay},
        {"--loop", "", "N|forever", "play: play N times in all, or until Ctrl+C", CommandPlay},
        {"--start", "", "T", "play: begin T into the frames (seconds or [H:]M:S)", CommandPlay},
        {"--duration", "", "T", "play: stop after T (seconds or [H:]M:S)", CommandPlay},
        {"--input", "", InputChoices, "play -: PBM frames (pbm), or 1024-byte page images (raw, needs --fps)", CommandPlay},
        {"--verbose", "", "", "play: write the log of every frame, not only the first", CommandPlay},
        {"--format", "", FormatChoices, "what to write (hex)", CommandConvert},
        {"--directive", "", DirectiveChoices, "asm: the byte directive (DB; dt for a 14-bit PIC's RETLW table)", CommandConvert},
        {"--layout", "", LayoutChoices,
         "hex, bin, asm, c: the bytes' layout (page-lsb, the controller's; rows-msb Adafruit GFX's, rows-lsb XBM's)",
         CommandConvert | CommandRender},
        {"--name", "", "NAME", "c, xbm: the array's name (from the file name); asm: a label", CommandConvert},
        {"--progmem", "", "", "c, xbm: the array in flash on AVR and Arduino cores (PROGMEM), elsewhere plain const", CommandConvert},
        {"--storage", "", StorageChoices, "c: static arrays, or declared with one definition under NAME_IMPLEMENTATION",
         CommandConvert},
        {"--zoom", "", "N", "png: each dot N x N pixels, 1 to 32 (1 for convert, 4 for render)",
         CommandConvert | CommandRender},
        {"--output", "-o", "FILE", "write to FILE instead of standard output (- is standard output)",
         CommandConvert | CommandRender},
        {"--help", "-h", "", "show this help", CommandConvert | CommandSend | CommandRender | CommandDevices | CommandPlay},
    };
    // clang-format on
    return Options;
}

// The command serves twice: as the case that selects its usage forms and as a one-bit mask for
// OptionLines.
std::string CommandUsage(Command command) {
    std::string text = "Usage:\n";
    switch (command) {
        case CommandConvert:
            text += std::string(Forms[1]) + "\n";
            break;
        case CommandSend:
            // The first operand is made a std::string because two plain character pointers cannot
            // be added.
            text += std::string(Forms[2]) + "\n" + Forms[3] + "\n" + Forms[4] + "\n";
            break;
        case CommandRender:
            text += std::string(Forms[5]) + "\n";
            break;
        case CommandDevices:
            text += std::string(Forms[7]) + "\n";
            break;
        case CommandPlay:
            text += std::string(Forms[6]) + "\n";
            break;
    }
    text += "\nOptions:\n" + OptionLines(command);
    // The luminance note is added only for convert and send; play's own help leaves it out
    // although it lists the tone options.
    if (command == CommandConvert || command == CommandSend) text += std::string("\n") + Luminance;
    return text;
}

std::string UsageText() {
    std::string text = "Usage:\n";
    for (const char* form : Forms) text += std::string(form) + "\n";
    text += "\nOptions of convert (c), send (s), render (r), devices (d) and play (p):\n";
    for (const OptionInfo& o : Options()) {
        // Built the same way as the left part in OptionLines, so a change to how names and values
        // are shown belongs in both.
        std::string left = "  ";
        if (*o.Short) left += std::string(o.Short) + ", ";
        left += o.Name;
        if (*o.Value) left += std::string(" ") + o.Value;
        std::string which;
        // The letters match the heading above and keep its order: --zoom shows (cr), --threshold
        // (csp) and --help (csrdp).
        if (o.Commands & CommandConvert) which += 'c';
        if (o.Commands & CommandSend) which += 's';
        if (o.Commands & CommandRender) which += 'r';
        if (o.Commands & CommandDevices) which += 'd';
        if (o.Commands & CommandPlay) which += 'p';
        // Taking the larger width means resize only ever pads: a left part of 19 characters grows
        // to 44, and one of 43 grows to 45, keeping two spaces before the letters.
        left.resize(std::max<std::size_t>(left.size() + 2, 44), ' ');
        text += left + "(" + which + ") " + o.Help + "\n";
    }
    // Each block ends with its own newline, so the single one put between them leaves a blank
    // line.
    text += std::string("\n") + Luminance + "\n" + Environment + "\n" + ExitStatus;
    return text;
}

// QELT_VERSION has to expand to something that can be appended to a std::string, such as a string
// literal.
std::string VersionText() { return std::string("qelt ") + QELT_VERSION; }

}  // namespace qelt::cli
