// Reading a binary's version record from its ELF section, by hand and without loading the
// file: every offset and size read from the file is checked against the file before use.
#include "platform/version_record.h"

#include <cstddef>
#include <cstring>
#include <fstream>
#include <vector>

namespace plat {
namespace {

// The ELF64 fields read here, by their offsets (all little-endian).
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;
constexpr std::size_t kShOffOffset = 0x28, kShEntSizeOffset = 0x3A, kShNumOffset = 0x3C,
                      kShStrNdxOffset = 0x3E;
constexpr uint32_t kShtNobits = 8;
constexpr uint16_t kShnXindex = 0xFFFF;
constexpr uint16_t kShnLoreserve = 0xFF00;
// More sections than this is no binary of ours, and would only make a malformed file slow.
constexpr uint64_t kMaxSections = 65536;

uint64_t Little(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | p[i];
  return v;
}

/// A file read at checked offsets.
class ElfFile {
public:
  explicit ElfFile(const std::string& path) : in_(path, std::ios::binary) {
    if (!in_)
      return;
    in_.seekg(0, std::ios::end);
    std::streamoff end = in_.tellg();
    if (end > 0)
      size_ = static_cast<uint64_t>(end);
  }

  /// Reads `size` bytes at `offset`; false when they do not all lie in the file.
  bool Read(uint64_t offset, uint64_t size, void* out) {
    if (offset > size_ || size > size_ - offset)
      return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return in_.gcount() == static_cast<std::streamsize>(size);
  }

  /// Whether `count` entries of `size` bytes at `offset` all lie in the file.
  bool Holds(uint64_t offset, uint64_t count, uint64_t size) const {
    return offset <= size_ && (size == 0 || count <= (size_ - offset) / size);
  }

  bool Read(uint64_t offset, uint64_t size, std::vector<unsigned char>& out) {
    if (offset > size_ || size > size_ - offset)
      return false;
    out.resize(size);
    return Read(offset, size, out.data());
  }

private:
  std::ifstream in_;
  uint64_t size_ = 0;
};

struct Section {
  uint32_t name;
  uint32_t type;
  uint64_t offset;
  uint64_t size;
  uint32_t link;
};

Section ParseSection(const unsigned char* h) {
  return Section{static_cast<uint32_t>(Little(h, 4)), static_cast<uint32_t>(Little(h + 4, 4)),
                 Little(h + 0x18, 8), Little(h + 0x20, 8),
                 static_cast<uint32_t>(Little(h + 0x28, 4))};
}

/// A text of a fixed field: up to its first zero byte, or the whole field when it has none.
std::string FieldText(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

std::optional<VersionInfo> DecodeRecord(const unsigned char* bytes) {
  VersionRecord r;
  std::memcpy(&r, bytes, sizeof r);
  if (std::memcmp(r.magic, "NXVERS1", 8) != 0)
    return std::nullopt;
  VersionInfo info;
  info.fileVersionMS =
      static_cast<uint32_t>(Little(bytes + offsetof(VersionRecord, fileVersionMS), 4));
  info.fileVersionLS =
      static_cast<uint32_t>(Little(bytes + offsetof(VersionRecord, fileVersionLS), 4));
  info.productName = FieldText(r.productName, sizeof r.productName);
  info.fileVersion = FieldText(r.fileVersion, sizeof r.fileVersion);
  info.legalCopyright = FieldText(r.legalCopyright, sizeof r.legalCopyright);
  info.fileDescription = FieldText(r.fileDescription, sizeof r.fileDescription);
  info.translation = static_cast<uint32_t>(Little(bytes + offsetof(VersionRecord, translation), 4));
  return info;
}

} // namespace

std::optional<VersionInfo> ReadVersionInfo(const std::string& path) {
  ElfFile file(path);
  unsigned char header[kElfHeaderSize];
  if (!file.Read(0, sizeof header, header))
    return std::nullopt;
  // 64-bit (class 2), little-endian (data 1), the only kind this tool chain builds.
  if (std::memcmp(header,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      header[4] != 2 || header[5] != 1)
    return std::nullopt;
  uint64_t shoff = Little(header + kShOffOffset, 8);
  uint64_t shentsize = Little(header + kShEntSizeOffset, 2);
  uint64_t shnum = Little(header + kShNumOffset, 2);
  uint64_t shstrndx = Little(header + kShStrNdxOffset, 2);
  if (shoff == 0 || shentsize < kSectionHeaderSize)
    return std::nullopt;

  auto sectionAt = [&](uint64_t index, Section& out) {
    unsigned char h[kSectionHeaderSize];
    if (!file.Holds(shoff, index + 1, shentsize))
      return false;
    if (!file.Read(shoff + index * shentsize, sizeof h, h))
      return false;
    out = ParseSection(h);
    return true;
  };
  // Past the short fields' range the count and the name table's index lie in section 0.
  if (shnum == 0 || shstrndx == kShnXindex) {
    Section first;
    if (!sectionAt(0, first))
      return std::nullopt;
    if (shnum == 0)
      shnum = first.size;
    if (shstrndx == kShnXindex)
      shstrndx = first.link;
  } else if (shstrndx >= kShnLoreserve) {
    return std::nullopt;
  }
  if (shnum > kMaxSections || shstrndx >= shnum || !file.Holds(shoff, shnum, shentsize))
    return std::nullopt;

  Section names;
  std::vector<unsigned char> nameTable;
  if (!sectionAt(shstrndx, names) || names.type == kShtNobits ||
      !file.Read(names.offset, names.size, nameTable))
    return std::nullopt;

  const std::string_view wanted(NEXORA_VERSION_SECTION);
  for (uint64_t i = 1; i < shnum; ++i) {
    Section s;
    if (!sectionAt(i, s))
      return std::nullopt;
    if (s.name >= nameTable.size())
      continue;
    const char* name = reinterpret_cast<const char*>(nameTable.data()) + s.name;
    std::string_view found(name, strnlen(name, nameTable.size() - s.name));
    if (found != wanted || found.size() == nameTable.size() - s.name)
      continue;
    if (s.type == kShtNobits || s.size < sizeof(VersionRecord))
      return std::nullopt;
    unsigned char record[sizeof(VersionRecord)];
    if (!file.Read(s.offset, sizeof record, record))
      return std::nullopt;
    return DecodeRecord(record);
  }
  return std::nullopt;
}

} // namespace plat
