#pragma once

// Reads a committed asset from the source tree.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<unsigned char> ReadAsset(const std::string& relativePath) {
    std::ifstream in(std::string(HOLLOW_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
