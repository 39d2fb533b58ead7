// A minimal PNG encoder for 8-bit greyscale pictures: stored deflate blocks, no compression.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qelt::platform {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

// `grey` holds width * height bytes, row by row from the top; 0 is black, 255 white.
std::vector<std::uint8_t> EncodeGreyPng(int width, int height, std::span<const std::uint8_t> grey);

}  // namespace qelt::platform
