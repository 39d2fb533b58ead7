/*
 * Hands a play over to the separate video program by building its argument list and starting it in
 * place of this process. The lines after that call run only when the start failed.
 */
#include "cli/VideoProgram.h"

#include "support/ProgramStart.h"

#include <ostream>
#include <string>
#include <vector>

namespace qelt::cli {

int PlayVideo(const Args& args, std::ostream&, std::ostream& err) {
    std::vector<std::string> words = {VideoProgramName, "play"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers borrow from words, so words must not change after this loop.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const support::ProgramStartFailure failure =
        support::BecomeProgram(VideoProgramName, QELT_PROGRAM_FOLDER, argv.data());
    err << "qelt play: the file is no picture Qelt reads, and the video program " << failure.Program
        << " cannot start: " << failure.Error << '\n';
    return ExitFailure;
}

}  // namespace qelt::cli
