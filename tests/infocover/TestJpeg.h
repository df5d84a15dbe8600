#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hollow::test {

// A colourful baseline 4:2:0 JPEG of the given size made with libjpeg (gradients, rings and hard
// edges, so a quantiser has hundreds of colours to choose from).
std::vector<std::uint8_t> MakeTestJpeg(int width, int height);

// Copies of a JPEG with one fault each.
// The first scan names a Huffman table that was never defined: the header reads, decoding fails.
std::vector<std::uint8_t> WithUndefinedHuffmanTable(std::vector<std::uint8_t> jpeg);
// The frame header claims a height of 0.
std::vector<std::uint8_t> WithZeroHeight(std::vector<std::uint8_t> jpeg);

// Writes bytes to a file; answers false on failure.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Decodes a file with the command-line decoder (djpeg) using the given options and answers its
// PPM pixels as RGB triples, row by row; empty on failure.
std::vector<std::uint8_t> DecodeWithDjpeg(const std::string& path, const std::string& options,
                                          int* width, int* height);

}  // namespace hollow::test
