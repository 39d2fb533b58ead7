// A format decoder that lives in a module of its own, loaded the first time a file of its format is opened.
#pragma once

#include "image/decode/FormatDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qelt::image {

// Claims files by their signature without loading anything; loads `fileName` (qelt-tiff.so) from the
// first of ModuleFolders() that has it when a file is decoded, and hands the decode to the module's
// decoder. A module that cannot be loaded makes every decode of its format fail with the reason.
class ModuleDecoder final : public FormatDecoder {
public:
    using ClaimsFunction = bool (*)(const std::uint8_t* head, std::size_t length);
    ModuleDecoder(const char* name, ClaimsFunction claims, std::string fileName)
        : name_(name), claims_(claims), fileName_(std::move(fileName)) {}

    const char* Name() const override { return name_; }
    bool Claims(const std::uint8_t* head, std::size_t length) const override { return claims_(head, length); }
    // The module's own check, which loads it: a file that starts so is decoded by it next.
    std::string HeadProblem(const std::uint8_t* head, std::size_t length) const override;
    DecodeOutcome Decode(const PictureFile& file, int frame, Orientation turn, RowSink& sink) override;
    // The module's own walk through the frames, where it has one.
    DecodeOutcome DecodeFrames(const PictureFile& file, Orientation turn, RowSink& sink,
                               const FrameDone& done) override;

private:
    // The module's decoder, loaded the first time; null with failure_ saying why.
    FormatDecoder* Loaded() const;
    void Load() const;

    const char* name_;
    ClaimsFunction claims_;
    std::string fileName_;
    mutable std::once_flag loaded_;
    mutable std::unique_ptr<FormatDecoder> decoder_;
    mutable std::string failure_;  // why decoder_ is missing
};

// Where modules are looked for, first to last, each ending in "/": the folder in the environment
// variable QELT_MODULES when set (for running from elsewhere than the program's folder, as the
// tests do), the program's own folder (the build tree), and the folder the package installs them
// in, relative to the program's (QELT_MODULE_FOLDER).
std::vector<std::string> ModuleFolders();

}  // namespace qelt::image
