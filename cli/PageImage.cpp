/*
 * Turns a path, or "-" for standard input, into prepared pages, and tells a ready page image from
 * a picture. Both makers swap "-" for the path StandardInputPath gives; when that is empty, the
 * result goes back with only its error filled in.
 */
#include "cli/PageImage.h"

#include "cli/StandardInputFile.h"
#include "image/output/PageImageText.h"
#include "image/preview/DisplayImage.h"

#include <fstream>

namespace qelt::cli {

image::PreparedPage MakePageImage(image::PictureDecoder& decoder, const std::string& path, int frame,
                                  const PictureChoice& choice) {
    // A copy, so that `frame` replaces the choice's own frame for this call alone.
    image::PageChoices page = choice.Page;
    page.Frame = frame;
    if (path != "-") return image::PreparePage(decoder, path, page);
    image::PreparedPage made;
    const std::string& file = StandardInputPath(decoder, made.Error);
    if (file.empty()) return made;
    return image::PreparePage(decoder, file, page);
}

bool IsPageImageFile(const std::string& path) {
    // Hex digits with white space between them take a few times their 2048 characters at most.
    constexpr std::streamsize Enough = 16 * image::ImageBytes;
    std::ifstream in(path, std::ios::binary);
    std::string contents(static_cast<std::size_t>(Enough) + 1, '\0');
    // Asks for one byte more than the limit, so a longer file is known by its size without being
    // read whole: with 1024 image bytes, 16384 may pass and 16385 may not.
    in.read(contents.data(), Enough + 1);
    // A short file sets the stream's fail state, which does not matter here, as gcount gives the
    // true length.
    contents.resize(static_cast<std::size_t>(in.gcount()));
    std::vector<std::uint8_t> bytes;
    return contents.size() <= static_cast<std::size_t>(Enough) &&
           image::ReadPageBytes(contents, image::ImageBytes, bytes).empty();
}

image::PreparedFrames MakeFrames(image::PictureDecoder& decoder, const std::string& path, const PictureChoice& choice) {
    if (path != "-") return image::PrepareFrames(decoder, path, choice.Page);
    image::PreparedFrames made;
    const std::string& file = StandardInputPath(decoder, made.Error);
    if (file.empty()) return made;
    return image::PrepareFrames(decoder, file, choice.Page);
}

}  // namespace qelt::cli
