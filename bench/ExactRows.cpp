// qelt_exact_rows PICTURE: the hex view of a JPEG decoded with libjpeg, keeping only the rows the
// preview reads. Timed beside `qelt convert` to show what an exact decoder (the dots of a full
// decode) would cost, next to the scaled decode the tool uses for large JPEGs.
#include "bench/JpegRows.h"
#include "testing/pictures/DrawStretched.h"

#include "image/preview/Digitizer.h"
#include "image/preview/Preview.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qelt_exact_rows PICTURE.jpg\n");
        return 2;
    }
    std::string error;
    const auto picture = qelt::bench::JpegRowPicture::Load(argv[1], error);
    if (!picture) {
        std::fprintf(stderr, "qelt_exact_rows: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    qelt::image::Preview preview;
    preview.Clear();
    qelt::testing::DrawStretched(preview, *picture, 0, 0, qelt::image::Preview::ScaleWidth,
                                 qelt::image::Preview::ScaleHeight);
    qelt::image::DisplayBuffer buffer{};
    qelt::image::Digitize(preview, false, buffer);
    std::puts(qelt::image::BuildHexView(buffer).c_str());
    return 0;
}
