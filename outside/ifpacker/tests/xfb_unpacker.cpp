// The tests' reader of the .xfb format: header, checksum, then the sections by their tags.
#include "outside/ifpacker/tests/xfb_unpacker.h"

#include <cstdint>
#include <map>

#include "outside/ifpacker/xfb_writer.h"

namespace ifpacker_test {
namespace {

using ifpacker::Bytes;

/// Reads little-endian numbers and length-prefixed texts; any read past the end fails it.
class ByteReader {
public:
  // Keeps a view only, so the bytes must outlive the reader and the views it returns.
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }
  // Takes the highest byte first, so 92 01 gives 0x0192, or 402. `size` may be at most 4; a failed
  // read gives 0 and does not move.
  uint32_t U(int size) {
    if (!Need(static_cast<size_t>(size)))
      return 0;
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
      v = (v << 8) | static_cast<uint8_t>(bytes_[pos_ + static_cast<size_t>(i)]);
    pos_ += static_cast<size_t>(size);
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U(4)); }
  // Returns a view into the input, empty after a failure.
  std::string_view Raw(size_t n) {
    if (!Need(n))
      return {};
    std::string_view v = bytes_.substr(pos_, n);
    pos_ += n;
    return v;
  }
  std::string Text() { return std::string(Raw(U(4))); }
  Bytes Data() {
    std::string_view v = Raw(U(4));
    return Bytes(v.begin(), v.end());
  }
  // The text follows the flag even when the flag is 0, since the writer then stores an empty one;
  // it must be read to reach the next field. A flag above 1 fails the reader.
  std::optional<std::string> Optional() {
    uint32_t present = U(1);
    std::string text = Text();
    if (present > 1)
      ok_ = false;
    return present ? std::optional<std::string>(text) : std::nullopt;
  }

private:
  // Compares with what is left instead of adding to the position, which could overflow. A failure
  // sticks: later reads fail too, so callers can check once after several reads.
  bool Need(size_t n) {
    if (bytes_.size() - pos_ < n)
      ok_ = false;
    return ok_;
  }
  std::string_view bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Fills the part of the content that belongs to the tag. A known section must be used up exactly:
// leftover bytes are as wrong as missing ones.
bool ReadSection(std::string_view tag, ByteReader& r, ifpacker::XifContent& c) {
  if (tag == ifpacker::kSectionVersion) {
    c.major = r.I32();
    c.minor = r.I32();
  } else if (tag == ifpacker::kSectionHeader) {
    c.versionLine = r.Text();
    c.copyrightLine = r.Text();
    c.runOnLine = r.Text();
  } else if (tag == ifpacker::kSectionProgramId) {
    c.programId = r.Optional();
  } else if (tag == ifpacker::kSectionRows) {
    if (r.U(1) != ifpacker::kRowCount)
      return false;
    for (ifpacker::Row& row : c.rows) {
      uint32_t used = r.U(1);
      // Keeps a damaged count from writing past the row's array. Cells from `used` on stay unset.
      if (used > row.size())
        return false;
      for (uint32_t i = 0; i < used; ++i) {
        uint32_t set = r.U(1);
        int32_t value = r.I32();
        // The writer stores 0 for an unset cell, so another value there means damage.
        if (set > 1 || (!set && value != 0))
          return false;
        row[i] = {set == 1, value};
      }
    }
  } else if (tag == ifpacker::kSectionSelfDoc) {
    c.selfDocumentation = r.Optional();
  } else if (tag == ifpacker::kSectionBody) {
    // Testing Ok in the loop ends it at the first failed read, however large a damaged count is.
    for (uint32_t n = r.U(4); r.Ok() && n > 0; --n)
      c.body.push_back(r.Text());
  } else if (tag == ifpacker::kSectionFiles) {
    for (uint32_t n = r.U(4); r.Ok() && n > 0; --n) {
      ifpacker::FileRecord f;
      f.name = r.Text();
      f.index = r.I32();
      f.type = r.I32();
      f.bytes = r.Data();
      c.files.push_back(f);
    }
  } else if (tag == ifpacker::kSectionValues) {
    c.nvval = r.Data();
  } else {
    return true; // a later version's section, which this reader passes over
  }
  return r.Ok() && r.AtEnd();
}

} // namespace

// Checks header, length and checksum before it reads a section. After a later failure, `content`
// may be partly filled.
bool UnpackXfb(std::string_view bytes, ifpacker::XifContent& content, std::string& why) {
  content = ifpacker::XifContent();
  ByteReader header(bytes.substr(0, ifpacker::kXfbHeaderSize));
  std::string_view magic = header.Raw(4);
  // Declarators are initialised from left to right, so the fields are read in file order.
  uint32_t version = header.U(2), flags = header.U(2), length = header.U(4), crc = header.U(4);
  if (!header.Ok() || magic != ifpacker::kXfbMagic)
    return why = "not an XFB file", false;
  if (version != ifpacker::kXfbVersion || flags != 0)
    return why = "unknown version", false;
  // substr would throw on a file shorter than the header; the check of header.Ok() above has ruled
  // that out.
  std::string_view body = bytes.substr(ifpacker::kXfbHeaderSize);
  if (body.size() != length)
    return why = "length does not match", false;
  if (ifpacker::Crc32(body) != crc)
    return why = "checksum does not match", false;

  // Counts unknown tags too. A repeated section is refused, as a second body or file list would be
  // appended to the first.
  std::map<std::string, int> seen;
  ByteReader r(body);
  while (r.Ok() && !r.AtEnd()) {
    std::string tag(r.Raw(4));
    // A reader of its own keeps a section from reading into the next one.
    ByteReader payload(r.Raw(r.U(4)));
    if (!r.Ok())
      return why = "section cut off", false;
    if (++seen[tag] > 1)
      return why = "section " + tag + " twice", false;
    if (!ReadSection(tag, payload, content))
      return why = "section " + tag + " malformed", false;
  }
  // Sections may come in any order, so missing ones show only after the loop.
  for (std::string_view tag :
       {ifpacker::kSectionVersion, ifpacker::kSectionHeader, ifpacker::kSectionProgramId,
        ifpacker::kSectionRows, ifpacker::kSectionSelfDoc, ifpacker::kSectionBody,
        ifpacker::kSectionFiles, ifpacker::kSectionValues})
    if (!seen.count(std::string(tag)))
      return why = "section " + std::string(tag) + " missing", false;
  return true;
}

} // namespace ifpacker_test
