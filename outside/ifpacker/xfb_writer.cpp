// The packer: an interface file's content as the sections of the .xfb format, little-endian,
// behind a header that carries their length and checksum.
#include "outside/ifpacker/xfb_writer.h"

#include <array>
#include <limits>

namespace ifpacker {
namespace {

/// The CRC tables for eight bytes at a time: table 0 is the byte-wise one, table k carries a
/// byte through k further zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeCrcTables() {
  std::array<std::array<uint32_t, 256>, 8> tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t n = 0; n < 256; ++n)
      tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
  return tables;
}
constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = MakeCrcTables();

/// Appends little-endian numbers, length-prefixed texts and sections to one buffer; remembers a
/// length too long for the format's 32 bits.
class ByteWriter {
public:
  explicit ByteWriter(std::string& out) : out_(out) {}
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
  void Count(size_t n) { U32(Checked(n)); }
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
  /// Opens a section: its tag, and room for its length, which `EndSection` fills in once the
  /// payload after it is written.
  size_t BeginSection(std::string_view tag) {
    out_.append(tag);
    U32(0);
    return out_.size();
  }
  void EndSection(size_t payload) { Patch(payload - 4, Checked(out_.size() - payload)); }
  /// Writes a 32-bit number over the four bytes at `at`.
  void Patch(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out_[at + i] = static_cast<char>(v >> (8 * i));
  }
  bool TooLarge() const { return tooLarge_; }

private:
  uint32_t Checked(size_t n) {
    if (n > std::numeric_limits<uint32_t>::max())
      tooLarge_ = true;
    return static_cast<uint32_t>(n);
  }

  std::string& out_;
  bool tooLarge_ = false;
};

/// About the packed size, so that the buffer is allocated once.
size_t PackedSizeGuess(const XifContent& content) {
  size_t size = 1024 + content.versionLine.size() + content.copyrightLine.size() +
                content.runOnLine.size() + content.programId.value_or("").size() +
                content.selfDocumentation.value_or("").size() + content.nvval.size();
  for (const std::string& line : content.body)
    size += 4 + line.size();
  for (const FileRecord& file : content.files)
    size += 16 + file.name.size() + file.bytes.size();
  return size;
}

} // namespace

uint32_t Crc32(std::string_view bytes) {
  const auto& t = kCrcTables;
  uint32_t c = 0xFFFFFFFFu;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  // Eight bytes a step; the byte-wise loop below gives the same result for the rest.
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t low = c ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p)
    c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool PackXfb(const XifContent& content, std::string& out) {
  std::string packed;
  packed.reserve(PackedSizeGuess(content));
  ByteWriter w(packed);
  for (char c : kXfbMagic)
    w.U8(static_cast<uint8_t>(c));
  w.U16(kXfbVersion);
  w.U16(0); // flags, none defined
  w.U32(0); // the sections' length and checksum, filled in at the end
  w.U32(0);

  size_t at = w.BeginSection(kSectionVersion);
  w.I32(content.major);
  w.I32(content.minor);
  w.EndSection(at);

  at = w.BeginSection(kSectionHeader);
  w.Text(content.versionLine);
  w.Text(content.copyrightLine);
  w.Text(content.runOnLine);
  w.EndSection(at);

  at = w.BeginSection(kSectionProgramId);
  w.Optional(content.programId);
  w.EndSection(at);

  // Each row up to its last set cell; the cells after it are unset.
  at = w.BeginSection(kSectionRows);
  w.U8(kRowCount);
  for (const Row& row : content.rows) {
    size_t used = row.size();
    while (used > 0 && !row[used - 1].set)
      --used;
    w.U8(static_cast<uint8_t>(used));
    for (size_t i = 0; i < used; ++i) {
      w.U8(row[i].set ? 1 : 0);
      w.I32(row[i].set ? row[i].value : 0);
    }
  }
  w.EndSection(at);

  at = w.BeginSection(kSectionSelfDoc);
  w.Optional(content.selfDocumentation);
  w.EndSection(at);

  at = w.BeginSection(kSectionBody);
  w.Count(content.body.size());
  for (const std::string& line : content.body)
    w.Text(line);
  w.EndSection(at);

  at = w.BeginSection(kSectionFiles);
  w.Count(content.files.size());
  for (const FileRecord& file : content.files) {
    w.Text(file.name);
    w.I32(file.index);
    w.I32(file.type);
    w.Data(file.bytes);
  }
  w.EndSection(at);

  at = w.BeginSection(kSectionValues);
  w.Data(content.nvval);
  w.EndSection(at);

  const std::string_view sections = std::string_view(packed).substr(kXfbHeaderSize);
  if (sections.size() > std::numeric_limits<uint32_t>::max() || w.TooLarge())
    return false;
  w.Patch(kXfbHeaderSize - 8, static_cast<uint32_t>(sections.size()));
  w.Patch(kXfbHeaderSize - 4, Crc32(sections));
  out = std::move(packed);
  return true;
}

} // namespace ifpacker
