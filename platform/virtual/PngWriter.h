// A minimal PNG encoder for 8-bit greyscale pictures: stored deflate blocks, no compression.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qelt::platform {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

// One chunk: its length, `type`, `data` and the CRC of type and data.
void PutPngChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data);

// A zlib stream of stored deflate blocks holding `raw`.
std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> raw);

// `grey` holds width * height bytes, row by row from the top; 0 is black, 255 white.
std::vector<std::uint8_t> EncodeGreyPng(int width, int height, std::span<const std::uint8_t> grey);

}  // namespace qelt::platform
