// The subcommands of the qelt binary; each takes the words after its name.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qelt::cli {

// Exit codes that scripts can rely on.
constexpr int ExitOk = 0;
// Picture or image not readable (convert, render); controller not found or a write failed (send);
// interfaces not listable (devices); output not written (any command).
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;          // bad arguments; for send also an unloadable picture or a slot out of range
constexpr int ExitInterrupted = 130;  // play stopped by Ctrl+C, as a shell reports SIGINT

// Frames a second of a PBM stream that no --fps paces.
constexpr double DefaultStreamFps = 30;

using Args = std::vector<std::string>;

int RunConvert(const Args& args, std::ostream& out, std::ostream& err);
int RunSend(const Args& args, std::ostream& out, std::ostream& err);
int RunDevices(const Args& args, std::ostream& out, std::ostream& err);
int RunRender(const Args& args, std::ostream& out, std::ostream& err);
int RunPlay(const Args& args, std::ostream& out, std::ostream& err);

// Whether `word` names a command (or asks for the help or the version).
bool IsCommandName(const std::string& word);
// One line for a first word that is no command: the command it is close to, if any.
std::string UnknownCommandText(const std::string& word);

// The whole usage text, and the version line.
std::string UsageText();
std::string VersionText();

}  // namespace qelt::cli
