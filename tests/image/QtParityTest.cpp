// The parity pictures through Qt: the page images on record, which the Windows build must give too.
#include "testing/qt/QtPictureDecoder.h"
#include "tests/image/ParityCheck.h"

namespace qelt::image {
namespace {

TEST(QtParity, ParityPicturesGiveTheRecordedPageImages) {
    QtPictureDecoder decoder;
    testing::ExpectRecordedParityPages(decoder, QELT_PARITY_PAGES);
}

}  // namespace
}  // namespace qelt::image
