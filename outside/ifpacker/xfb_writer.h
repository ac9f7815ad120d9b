// The binary form of an external interface file (.xfb): its layout constants, shared with the
// readers of the format, and the packer that writes it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "outside/ifpacker/xif_reader.h"

namespace ifpacker {

inline constexpr std::string_view kXfbMagic = "NXFB";
inline constexpr uint16_t kXfbVersion = 1;
inline constexpr size_t kXfbHeaderSize = 16;

// The section tags, in the order the packer writes them.
inline constexpr std::string_view kSectionVersion = "VERS";
inline constexpr std::string_view kSectionHeader = "HEAD";
inline constexpr std::string_view kSectionProgramId = "PGID";
inline constexpr std::string_view kSectionRows = "ROWS";
inline constexpr std::string_view kSectionSelfDoc = "SDOC";
inline constexpr std::string_view kSectionBody = "BODY";
inline constexpr std::string_view kSectionFiles = "FILE";
inline constexpr std::string_view kSectionValues = "NVAL";

/// The CRC-32 of the IEEE 802.3 polynomial (reflected, initial and final value all ones).
uint32_t Crc32(std::string_view bytes);

/// The .xfb bytes of an interface file's content; false when a length does not fit the
/// format's 32 bits.
bool PackXfb(const XifContent& content, std::string& out);

} // namespace ifpacker
