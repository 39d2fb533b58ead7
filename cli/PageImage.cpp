#include "cli/PageImage.h"

#include "cli/StandardInputFile.h"

namespace qelt::cli {

image::PreparedPage MakePageImage(image::PictureDecoder& decoder, const std::string& path, int frame,
                                  const PictureChoice& choice) {
    image::PageChoices page = choice.Page;
    page.Frame = frame;
    if (path != "-") return image::PreparePage(decoder, path, page);
    image::PreparedPage made;
    const std::string& file = StandardInputPath(decoder, made.Error);
    if (file.empty()) return made;
    return image::PreparePage(decoder, file, page);
}

}  // namespace qelt::cli
