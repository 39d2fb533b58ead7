/*
 * Puts off loading a format's decoder until a head check or a decode first needs it. Load walks
 * the candidate folders and leaves behind either a decoder or the text of why there is none. The
 * head check and both decode calls go through Loaded, then forward to that decoder or answer with
 * the text. Either result is kept, so a load that ended in a text is not tried again by the same
 * object.
 */
#include "image/decode/modules/ModuleDecoder.h"

#include "image/decode/PictureModule.h"
#include "support/posix/ProgramFolder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace qelt::image {

std::vector<std::string> ModuleFolders() {
    std::vector<std::string> folders;
    if (const char* given = std::getenv("QELT_MODULES"); given != nullptr && *given != '\0')
        folders.push_back(std::string(given) + "/");
    const std::string program = support::posix::ProgramFolder();
    if (!program.empty()) {
        folders.push_back(program);
        // Normalised as text, without touching the disk: /opt/q/bin/ with ../lib becomes
        // /opt/q/lib/ whether or not that folder exists.
        folders.push_back(std::filesystem::path(program + QELT_MODULE_FOLDER "/").lexically_normal().string());
    }
    return folders;
}

void ModuleDecoder::Load() const {
    std::string looked;
    for (const std::string& folder : ModuleFolders()) {
        const std::string path = folder + fileName_;
        if (!std::filesystem::exists(path)) {
            looked += (looked.empty() ? "" : ", ") + folder;
            continue;
        }
        // Bound at once: a symbol missing from the program is found here, not in the middle of a decode.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // The first folder that has the file decides: a module that fails to load ends the search,
        // and later folders are not tried.
        if (module == nullptr) {
            failure_ = std::string("the ") + name_ + " reader " + path + " cannot be loaded (" + ::dlerror() +
                       "); reinstall qelt to open " + name_ + " pictures";
            return;
        }
        const auto make = reinterpret_cast<MakeModuleDecoder>(::dlsym(module, ModuleEntryName));
        if (make == nullptr) {
            failure_ = std::string("the ") + name_ + " reader " + path +
                       " is not one of this qelt's; reinstall qelt to open " + name_ + " pictures";
            return;
        }
        // The handle is never closed, because the decoder's code lives in the module and must stay
        // mapped while decoder_ is in use.
        decoder_.reset(make());
        return;
    }
    failure_ = std::string("the ") + name_ + " reader " + fileName_ + " is not installed (looked in " + looked +
               "); reinstall qelt to open " + name_ + " pictures";
}

FormatDecoder* ModuleDecoder::Loaded() const {
    // Concurrent first callers wait here for the one load, so decoder_ and failure_ are settled
    // before anyone reads them without a lock.
    std::call_once(loaded_, [this] { Load(); });
    return decoder_.get();
}

std::string ModuleDecoder::HeadProblem(const std::uint8_t* head, std::size_t length) const {
    const FormatDecoder* decoder = Loaded();
    return decoder != nullptr ? decoder->HeadProblem(head, length) : failure_;
}

DecodeOutcome ModuleDecoder::Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) {
    FormatDecoder* decoder = Loaded();
    if (decoder == nullptr) return DecodeOutcome::Refused(failure_);
    return decoder->Decode(file, frame, turn, sink);
}

DecodeOutcome ModuleDecoder::DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink,
                                          const FrameDone& done) {
    FormatDecoder* decoder = Loaded();
    if (decoder == nullptr) return DecodeOutcome::Refused(failure_);
    return decoder->DecodeFrames(file, turn, sink, done);
}

}  // namespace qelt::image
