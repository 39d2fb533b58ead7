#include "cli/Cli.h"

namespace qelt::cli {

std::string UsageText() {
    return "Usage:\n"
           "  qelt                                      open the window\n"
           "  qelt convert PICTURE [--inverse] [--format hex|asm|c|bin] [-o FILE]\n"
           "                                            write the 1024-byte page image of PICTURE\n"
           "  qelt send lcd PICTURE [--inverse]         show PICTURE on the display\n"
           "  qelt send eprom SLOT PICTURE [--inverse]  store PICTURE in EEPROM slot SLOT (0 to 63)\n"
           "  qelt send show                            show what the EEPROM holds\n"
           "  qelt devices                              list the HID interfaces of this machine\n"
           "  qelt --help | --version\n"
           "\n"
           "Environment:\n"
           "  QELT_HID=virtual      use the virtual controller instead of the USB device\n"
           "  QELT_VIRTUAL_LOG      file the virtual controller appends each report to, as hex\n"
           "  QELT_VIRTUAL_DISPLAY  PNG file the virtual controller saves its display to\n"
           "\n"
           "Exit status: 0 success; 1 picture not loadable (convert), controller not found or a\n"
           "write failed (send); 2 usage error, or for send an unloadable picture or a slot out of range.\n";
}

std::string VersionText() { return std::string("qelt ") + QELT_VERSION; }

}  // namespace qelt::cli
