#include "support/png/PngFile.h"

namespace qelt::support {

// Builds without libpng cannot write PNG files, and say so.
std::string EncodePng(const GreyPicture&, std::string& error) {
    error = "this build of qelt cannot write PNG files (it was built without libpng)";
    return {};
}

}  // namespace qelt::support
