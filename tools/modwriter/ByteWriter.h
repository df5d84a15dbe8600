/*
 * Collects a file image in one growing byte vector, low byte first, with the wider fields built
 * from the narrower ones. A length or offset not known yet can be written as a placeholder at
 * size() and filled in later by a patch call.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hollow::mod {

// Little-endian byte sink with the few field shapes tracker headers need.
class ByteWriter {
  public:
    // Keeps the low eight bits, so -1 is stored as 255.
    void u8(int v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
    void u16(int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(std::uint32_t v) {
        u16(static_cast<int>(v & 0xFFFF));
        u16(static_cast<int>(v >> 16));
    }
    // Text cut or zero-padded to exactly n bytes.
    void text(std::string_view s, std::size_t n, char pad = '\0') {
        for (std::size_t i = 0; i < n; ++i) {
            u8(i < s.size() ? static_cast<unsigned char>(s[i]) : static_cast<unsigned char>(pad));
        }
    }
    void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    void append(const std::vector<std::uint8_t>& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    // Overwrites in place and does not grow the buffer, so both bytes must already have been
    // written.
    void patchU16(std::size_t at, int v) {
        bytes_[at] = static_cast<std::uint8_t>(v & 0xFF);
        bytes_[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    void patchU32(std::size_t at, std::uint32_t v) {
        patchU16(at, static_cast<int>(v & 0xFFFF));
        patchU16(at + 2, static_cast<int>(v >> 16));
    }
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // Moves the buffer out, so call it last.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace hollow::mod
