// The packer's reader of an external interface file: a state machine over its lines, whose
// phases carry the numbers that the builder's reader gives them (14 and 16 are not used).
#include "outside/ifpacker/xif_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/strings.h"

namespace ifpacker {
namespace {

constexpr std::string_view kWhite = " \t\r\n\f\v";
constexpr size_t kMostValueSteps = 500;
constexpr int kFirstRowPhase = 6;
constexpr int kLastRowPhase = 10;

std::string_view TrimLeftWhite(std::string_view s) {
  size_t first = s.find_first_not_of(kWhite);
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view TrimWhite(std::string_view s) {
  s = TrimLeftWhite(s);
  return s.substr(0, s.find_last_not_of(kWhite) + 1);
}

int HexDigit(char c) {
  if (!std::isxdigit(static_cast<unsigned char>(c)))
    return -1;
  return c <= '9' ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

/// The items of a list as the builders' string list takes them off its front: any separator
/// ends an item, a double quote opens a quoted one (and the character after its closing quote
/// is dropped), and with a blank among the separators the items and the list are trimmed. An
/// empty item that is not quoted ends the list. At most `most` items.
std::vector<std::string_view> ListItems(std::string_view rest, std::string_view separators,
                                        size_t most) {
  const bool trim = separators.find(' ') != std::string_view::npos;
  if (trim)
    rest = TrimWhite(rest); // its right end stays trimmed as items come off the front
  std::vector<std::string_view> items;
  while (items.size() < most) {
    if (trim)
      rest = TrimLeftWhite(rest);
    if (rest.empty())
      break;
    const bool quoted = rest.front() == '"';
    if (quoted)
      rest.remove_prefix(1);
    size_t end = quoted ? rest.find('"') : rest.find_first_of(separators);
    std::string_view item = rest.substr(0, end);
    if (end == std::string_view::npos)
      rest = {};
    else
      rest.remove_prefix(std::min(rest.size(), end + (quoted ? 2 : 1)));
    if (trim)
      item = TrimWhite(item);
    if (item.empty() && !quoted)
      break;
    items.push_back(item);
  }
  return items;
}

/// A whole text as a number in C notation (decimal, 0x hexadecimal, leading-0 octal) that fits
/// 32 bits; false for an empty text, characters left over, or a number out of range.
bool ParseNumber(std::string_view text, int32_t& out) {
  if (text.empty())
    return false;
  std::string s(text);
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(s.c_str(), &end, 0);
  if (end != s.c_str() + s.size() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    return false;
  out = static_cast<int32_t>(value);
  return true;
}

/// The C library's unsigned conversion in base 16 as the format's 32-bit tools made it: white
/// space and a sign may lead, a "0x" before a digit is skipped, a negative value wraps and one
/// past 32 bits gives 0xFFFFFFFF. `used` is 0 when nothing converted.
uint32_t ConvertHex(std::string_view text, size_t& used) {
  size_t i = 0;
  while (i < text.size() && kWhite.find(text[i]) != std::string_view::npos)
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      HexDigit(text[i + 2]) >= 0)
    i += 2;
  const size_t first = i;
  uint64_t value = 0;
  bool overflow = false;
  for (int digit; i < text.size() && (digit = HexDigit(text[i])) >= 0; ++i) {
    value = value * 16 + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  used = i == first ? 0 : i;
  if (used == 0 || overflow)
    return used == 0 ? 0 : 0xFFFFFFFFu;
  uint32_t v = static_cast<uint32_t>(value);
  return negative ? 0u - v : v;
}

/// The value's four bytes, most significant first, without its leading zero bytes (0 gives one).
void AppendValueBytes(uint32_t value, Bytes& bytes) {
  int shift = 24;
  while (shift > 0 && (value >> shift) == 0)
    shift -= 8;
  for (; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<uint8_t>(value >> shift));
}

/// Takes lines off a text: LF or CR LF ends them, and a last line without an end still counts.
class LineSource {
public:
  explicit LineSource(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size())
      return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos)
      end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    return true;
  }

private:
  std::string_view text_;
  size_t pos_ = 0;
};

class Reader {
public:
  Reader(XifContent& content, XifReport& report) : content_(content), report_(report) {}

  bool Run(std::string_view text) {
    LineSource lines(text);
    std::string_view raw;
    while (lines.Next(raw)) {
      ++lineNumber_;
      line_ = TrimLeftWhite(raw);
      if (line_.starts_with('#'))
        continue;
      if (!HandleLine())
        return false;
    }
    Commit();
    // A text that stops before its self-documentation and body is a cut-off file, not an
    // interface without them: the writer always writes both.
    if (!reachedBody_)
      return Fail(XifFault::EndsEarly);
    return true;
  }

private:
  /// True when the line starts with the (lower-case) keyword in any case.
  bool Starts(std::string_view keyword) const {
    return line_.size() >= keyword.size() &&
           plat::EqualsNoCase(line_.substr(0, keyword.size()), keyword);
  }

  bool Fail(XifFault fault) {
    report_.fault = fault;
    report_.line = lineNumber_;
    report_.phase = phase_;
    report_.text = std::string(line_);
    return false;
  }

  bool HandleLine() {
    switch (phase_) {
    case 1:
      return Version();
    case 2:
      if (!Starts("copyright"))
        return Fail(XifFault::UnexpectedLine);
      content_.copyrightLine = line_;
      phase_ = 3;
      return true;
    case 3:
      if (plat::ToLower(line_).find("run on", 1) == std::string::npos)
        return Fail(XifFault::UnexpectedLine);
      content_.runOnLine = line_;
      phase_ = 4;
      return true;
    case 4:
      if (!line_.empty())
        return Fail(XifFault::UnexpectedLine);
      phase_ = 5;
      return true;
    case 5:
      if (line_.empty())
        return Fail(XifFault::UnexpectedLine);
      content_.programId = std::string(line_);
      phase_ = kFirstRowPhase;
      return true;
    case 11:
      if (line_ != "*")
        return Fail(XifFault::UnexpectedLine);
      phase_ = 12;
      return true;
    case 12:
      return SelfDocumentation();
    case 13:
      if (Starts("file"))
        return StartFile();
      if (Starts("nvval"))
        phase_ = 17;
      else
        content_.body.emplace_back(line_);
      return true;
    case 15:
      if (line_.empty()) {
        phase_ = kFirstRowPhase;
        afterFiles_ = true;
        return true;
      }
      if (Starts("file"))
        return StartFile();
      if (Starts("nvval")) {
        Commit();
        phase_ = 17;
        return true;
      }
      return ValueLine(pending_.bytes);
    case 17:
      if (line_.empty() || Starts("nvval"))
        return true;
      if (Starts("file"))
        return StartFile();
      return ValueLine(content_.nvval);
    default:
      return RowLine();
    }
  }

  bool Version() {
    static constexpr std::string_view kMarkers[] = {"xif version ", "bif version ", "bf2 version "};
    const std::string lower = plat::ToLower(line_);
    size_t marker = std::string::npos;
    size_t start = 0;
    for (std::string_view m : kMarkers) {
      marker = lower.find(m, 1);
      if (marker != std::string::npos) {
        start = marker + m.size();
        break;
      }
    }
    if (marker == std::string::npos)
      return Fail(XifFault::UnexpectedLine);
    size_t dot = lower.find('.', start + 1);
    if (dot == std::string::npos ||
        !ParseNumber(line_.substr(start, dot - start), content_.major) ||
        !ParseNumber(line_.substr(dot + 1), content_.minor))
      return Fail(XifFault::UnexpectedLine);
    content_.versionLine = line_;
    phase_ = 2;
    return true;
  }

  bool RowLine() {
    if (line_.empty())
      return true;
    const bool file = Starts("file"), nvval = Starts("nvval");
    // After the files only further files and the values may follow; a number line there would
    // fill row 1 again, which no writer of the format does.
    if (afterFiles_ && !file && !nvval)
      return Fail(XifFault::UnexpectedLine);
    if (line_.front() == '*') {
      phase_ = 12;
      return true;
    }
    if (file)
      return StartFile();
    if (nvval) {
      phase_ = 17;
      return true;
    }
    Row& row = content_.rows[phase_ - kFirstRowPhase];
    std::vector<std::string_view> items = ListItems(line_, " \t,;", kCellsPerRow + 1);
    for (size_t i = 0; i < items.size() && i < kCellsPerRow; ++i) {
      int32_t value;
      if (ParseNumber(items[i], value))
        row[i] = {true, value};
    }
    if (items.size() > kCellsPerRow)
      report_.longRows.push_back(lineNumber_);
    phase_ = phase_ == kLastRowPhase ? 11 : phase_ + 1;
    return true;
  }

  bool SelfDocumentation() {
    if (line_.empty() || line_ == "*") {
      if (!line_.empty())
        content_.selfDocumentation = "*";
      reachedBody_ = true;
      phase_ = 13;
      return true;
    }
    if (line_.front() != '"')
      return Fail(XifFault::UnexpectedLine);
    content_.selfDocumentation = content_.selfDocumentation.value_or("");
    content_.selfDocumentation->append(line_.substr(1));
    return true;
  }

  bool StartFile() {
    Commit();
    pending_.bytes.clear();
    std::vector<std::string_view> items = ListItems(line_, " \t", 4);
    if (items.size() < 4)
      return Fail(XifFault::UnexpectedLine);
    pending_.name = items[1];
    if (!ParseNumber(items[2], pending_.index) || !ParseNumber(items[3], pending_.type))
      return Fail(XifFault::UnexpectedLine);
    phase_ = 15;
    return true;
  }

  /// Each file record goes into the list once, and only when it holds data.
  void Commit() {
    if (pending_.bytes.empty())
      return;
    content_.files.push_back(pending_);
    pending_.bytes.clear();
  }

  bool ValueLine(Bytes& bytes) {
    if (line_.front() != '"')
      return HexList(bytes);
    std::string_view text = line_.substr(1);
    return QuotedText(text.substr(0, text.find('"')), bytes);
  }

  bool QuotedText(std::string_view text, Bytes& bytes) {
    for (size_t i = 0; i < text.size();) {
      if (text[i] != '\\') {
        bytes.push_back(static_cast<uint8_t>(text[i++]));
        continue;
      }
      const char code = i + 1 < text.size() ? text[i + 1] : '\0';
      i += 2;
      switch (code) {
      case 'a':
        bytes.push_back(7);
        break;
      case 't':
        bytes.push_back(9);
        break;
      case 'n':
        bytes.push_back(10);
        break;
      case '0':
      case 'x': {
        // An octal code takes up to three digits, a hexadecimal one up to two.
        const unsigned base = code == '0' ? 8 : 16;
        uint32_t value = 0;
        for (int n = 0, d; n < (base == 8 ? 3 : 2) && i < text.size() &&
                           (d = HexDigit(text[i])) >= 0 && static_cast<unsigned>(d) < base;
             ++n, ++i)
          value = value * base + static_cast<unsigned>(d);
        AppendValueBytes(value, bytes);
        break;
      }
      default:
        report_.column = static_cast<int>(i);
        report_.escape = i <= text.size() ? std::string(1, code) : std::string();
        return Fail(XifFault::UnknownEscape);
      }
    }
    return true;
  }

  bool HexList(Bytes& bytes) {
    std::string_view text = line_;
    for (size_t i = 0, steps = 0; i < text.size();) {
      if (++steps > kMostValueSteps)
        return Fail(XifFault::ValueTooLong);
      const char c = text[i];
      if (c == ' ' || c == ',') {
        ++i;
        continue;
      }
      if ((c == '0' || c == '\\') && i + 1 < text.size() &&
          (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        continue;
      }
      size_t used;
      uint32_t value = ConvertHex(text.substr(i), used);
      if (used == 0)
        return Fail(XifFault::UnexpectedLine);
      AppendValueBytes(value, bytes);
      i += used;
    }
    return true;
  }

  XifContent& content_;
  XifReport& report_;
  int phase_ = 1;
  int lineNumber_ = 0;
  bool afterFiles_ = false;  ///< a blank line after a file record has been read
  bool reachedBody_ = false; ///< the self-documentation has ended
  FileRecord pending_;       ///< the file record whose data lines are being read
  std::string_view line_;    ///< the current line, trimmed on the left
};

} // namespace

bool ReadXif(std::string_view text, XifContent& content, XifReport& report) {
  content = XifContent();
  report = XifReport();
  return Reader(content, report).Run(text);
}

} // namespace ifpacker
