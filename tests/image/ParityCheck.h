// Checks a picture decoder against the page images the Linux build recorded for the parity pictures.
#pragma once

#include "image/preview/Digitizer.h"
#include "image/decode/PictureDecoder.h"
#include "image/preview/PictureOpen.h"
#include "tests/image/ParityPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace qelt::image::testing {

// The file holds one line per picture: its name, a blank, the 2048 hex digits of its page image.
inline std::map<std::string, std::string> ReadParityPages(const std::string& path) {
    std::map<std::string, std::string> pages;
    std::ifstream in(path);
    std::string name, hex;
    while (in >> name >> hex) pages[name] = hex;
    return pages;
}

// Every parity picture, written to a file and opened through `decoder` as the window opens it,
// gives the recorded page image. With QELT_WRITE_PARITY_PAGES set, records them instead.
inline void ExpectRecordedParityPages(PictureDecoder& decoder, const std::string& pagesPath) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qelt-parity-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const char* record = std::getenv("QELT_WRITE_PARITY_PAGES");
    const bool recording = record != nullptr && *record != '\0';
    const std::map<std::string, std::string> recorded =
        recording ? std::map<std::string, std::string>{} : ReadParityPages(pagesPath);
    if (!recording) {
        ASSERT_FALSE(recorded.empty()) << "no page images in " << pagesPath;
    }
    std::ofstream out;
    if (recording) out.open(pagesPath, std::ios::binary | std::ios::trunc);

    for (const ParityPicture& picture : ParityPictures()) {
        SCOPED_TRACE(picture.Name);
        const fs::path path = dir / picture.Name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.Bytes.data()),
                   static_cast<std::streamsize>(picture.Bytes.size()));
        Preview preview;
        std::string error;
        ASSERT_TRUE(OpenPictureIntoPreview(decoder, path.string(), preview, error)) << error;
        DisplayBuffer buffer{};
        Digitize(preview, false, buffer);
        const std::string hex = BuildHexView(buffer);
        if (recording) {
            out << picture.Name << ' ' << hex << '\n';
            continue;
        }
        const auto expected = recorded.find(picture.Name);
        ASSERT_NE(expected, recorded.end()) << "not recorded in " << pagesPath;
        // Point at the first byte that differs: two hex digits per byte, bytes numbered from 1.
        std::size_t at = 0;
        while (at < hex.size() && at < expected->second.size() && hex[at] == expected->second[at]) ++at;
        EXPECT_EQ(hex, expected->second) << "first difference at byte " << at / 2 + 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace qelt::image::testing
