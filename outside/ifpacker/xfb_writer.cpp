// The packer: an interface file's content as the sections of the .xfb format, little-endian,
// behind a header that carries their length and checksum.
#include "outside/ifpacker/xfb_writer.h"

#include <array>
#include <limits>

namespace ifpacker {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

/// Appends little-endian numbers and length-prefixed texts; remembers a length too long for
/// the format's 32 bits.
class ByteWriter {
public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    out_.append(bytes, sizeof bytes);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Count(size_t n) {
    if (n > std::numeric_limits<uint32_t>::max())
      tooLarge_ = true;
    U32(static_cast<uint32_t>(n));
  }
  void Text(std::string_view text) {
    Count(text.size());
    out_.append(text);
  }
  void Data(const Bytes& bytes) {
    Count(bytes.size());
    out_.append(bytes.begin(), bytes.end());
  }
  void Optional(const std::optional<std::string>& text) {
    U8(text ? 1 : 0);
    Text(text.value_or(""));
  }
  /// Appends a finished section: its tag, its length and its payload.
  void Section(std::string_view tag, const ByteWriter& payload) {
    out_.append(tag);
    Count(payload.out_.size());
    out_.append(payload.out_);
    tooLarge_ = tooLarge_ || payload.tooLarge_;
  }
  const std::string& Out() const { return out_; }
  bool TooLarge() const { return tooLarge_; }

private:
  std::string out_;
  bool tooLarge_ = false;
};

} // namespace

uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (char b : bytes)
    c = kCrcTable[(c ^ static_cast<uint8_t>(b)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool PackXfb(const XifContent& content, std::string& out) {
  ByteWriter sections;
  ByteWriter s;

  s.I32(content.major);
  s.I32(content.minor);
  sections.Section(kSectionVersion, s);

  s = {};
  s.Text(content.versionLine);
  s.Text(content.copyrightLine);
  s.Text(content.runOnLine);
  sections.Section(kSectionHeader, s);

  s = {};
  s.Optional(content.programId);
  sections.Section(kSectionProgramId, s);

  // Each row up to its last set cell; the cells after it are unset.
  s = {};
  s.U8(kRowCount);
  for (const Row& row : content.rows) {
    size_t used = row.size();
    while (used > 0 && !row[used - 1].set)
      --used;
    s.U8(static_cast<uint8_t>(used));
    for (size_t i = 0; i < used; ++i) {
      s.U8(row[i].set ? 1 : 0);
      s.I32(row[i].set ? row[i].value : 0);
    }
  }
  sections.Section(kSectionRows, s);

  s = {};
  s.Optional(content.selfDocumentation);
  sections.Section(kSectionSelfDoc, s);

  s = {};
  s.Count(content.body.size());
  for (const std::string& line : content.body)
    s.Text(line);
  sections.Section(kSectionBody, s);

  s = {};
  s.Count(content.files.size());
  for (const FileRecord& file : content.files) {
    s.Text(file.name);
    s.I32(file.index);
    s.I32(file.type);
    s.Data(file.bytes);
  }
  sections.Section(kSectionFiles, s);

  s = {};
  s.Data(content.nvval);
  sections.Section(kSectionValues, s);

  ByteWriter file;
  for (char c : kXfbMagic)
    file.U8(static_cast<uint8_t>(c));
  file.U16(kXfbVersion);
  file.U16(0); // flags, none defined
  file.Count(sections.Out().size());
  file.U32(Crc32(sections.Out()));
  if (sections.TooLarge() || file.TooLarge())
    return false;
  out.reserve(file.Out().size() + sections.Out().size());
  out = file.Out();
  out += sections.Out();
  return true;
}

} // namespace ifpacker
