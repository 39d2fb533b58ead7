// Which of libjpeg's warnings leave the picture whole and which mean its data is damaged.
#pragma once

namespace qelt::image {

// libjpeg decodes through every warning, filling what it could not read with grey. Stray bytes
// between markers, an unknown JFIF revision or Adobe transform, a damaged colour profile and
// unusual scan parameters of a sequential file leave the pixels as the encoder made them; every
// other warning (data ending early, bad entropy codes, lost restart markers, an inconsistent
// progression) means some pixels are made up. `code` is libjpeg's msg_code.
bool IsBenignJpegWarning(int code);

}  // namespace qelt::image
