// Readers of the compiler's interface outputs, written in the tests from what the builder's
// readers take of them: the interface table (.kxt) and the interface files (.bif, .bf2). A
// writer's output must read back through them to the values it was written from.
#pragma once
#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace modcomp_test {

// ---- the .kxt

/// A token list as the builder's string list splits a record: at blanks and tabs, a token
/// that begins with a double quote running to the next one, the quotes removed.
inline std::vector<std::string> SplitRecord(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    // Runs of separators are skipped as a whole, so an empty token can come only from a pair of
    // quotes with nothing between.
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size())
      break;
    // Quotes count only at the start of a token: name:"a b" is split at its blank and keeps both
    // quotes. Without a closing quote the token runs to the end of the line.
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos)
        end = line.size();
      tokens.push_back(line.substr(i + 1, end - i - 1));
      // In "a b" c the closing quote is at 4, so reading goes on at 6. The index may pass the end
      // of the line, which the loop conditions allow for.
      i = end + 2; // the character after the closing quote is its separator
      continue;
    }
    size_t end = line.find_first_of(" \t", i);
    if (end == std::string::npos)
      end = line.size();
    tokens.push_back(line.substr(i, end - i));
    i = end;
  }
  return tokens;
}

/// A record's tokens taken field by field: "key:value" or the bare value.
class Fields {
public:
  explicit Fields(std::vector<std::string> tokens) : tokens_(std::move(tokens)) {}
  bool Empty() const { return next_ >= tokens_.size(); }
  // Looks at the next token without consuming it; null at the end of the record.
  const std::string* Peek() const { return Empty() ? nullptr : &tokens_[next_]; }
  /// A text field: any token, without its key when the key is this field's.
  bool Text(const char* key, std::string* out) {
    if (Empty())
      return false;
    // The token is consumed whatever its key. With the key name, name:x gives x, while other:x is
    // handed over whole.
    std::string t = tokens_[next_++];
    std::string prefix = std::string(key) + ":";
    *out = t.rfind(prefix, 0) == 0 ? t.substr(prefix.size()) : t;
    return true;
  }
  /// A number field in base 10; a token with another key does not parse.
  bool Number(const char* key, long* out) {
    if (Empty())
      return false;
    // The position moves only after a successful parse, so a caller may try a number and, on
    // failure, read the same token another way. ReadKxtElement relies on this for the scope group.
    std::string t = tokens_[next_];
    size_t colon = t.find(':');
    if (colon != std::string::npos) {
      if (t.substr(0, colon) != key)
        return false;
      t = t.substr(colon + 1);
    }
    char* end = nullptr;
    long v = strtol(t.c_str(), &end, 10);
    // The whole token has to be a number: both "index:" and "12x" are refused.
    if (t.empty() || *end)
      return false;
    ++next_;
    *out = v;
    return true;
  }
  bool Bool(const char* key, bool* out) {
    long v = 0;
    // Number has already consumed the token when a value such as 2 is refused here, so a false
    // result has to end the record, as the callers do.
    if (!Number(key, &v) || (v != 0 && v != 1))
      return false;
    *out = v != 0;
    return true;
  }
  // There is no bounds check; the caller has to test Empty() first.
  std::string Take() { return tokens_[next_++]; }

private:
  std::vector<std::string> tokens_;
  size_t next_ = 0;
};

// Fields that the file's version does not carry keep these defaults.
struct KxtNv {
  long index = 0, arraySize = 0, service = 0, key = 0, maxRate = 0, meanRate = 0;
  std::string name, type, sd;
  bool persistent = false, readOnly = false, priority = false, output = false,
       authenticated = false, polled = false, sync = false, changeable = false, cp = false,
       inheriting = false, authCfg = false, prioCfg = false, svcCfg = false;
};
struct KxtCp {
  long index = 0, arraySize = 0, key = 0;
  std::string name, type, sd;
  bool readOnly = false, inheriting = false;
};
struct KxtMt {
  long index = 0;
  std::string name;
  bool bindable = false;
};
struct KxtFb {
  long index = 0;
  std::string internal, external, profile;
};
struct KxtValues {
  long index = 0;
  std::vector<std::string> entries;
};
// The three optional indices are filled for the outermost element of a type in files of version
// 2.2 and later; nested members leave them unset.
struct KxtElement {
  std::string name, typeName;
  long kind = 0, offset = 0, size = 0, arraySize = 0;
  bool isSigned = false;
  std::optional<long> scope, typeIndex, refIndex;
  std::vector<KxtElement> members;
};
struct KxtType {
  std::string name;
  KxtElement top;
};
struct KxtInheritance {
  bool inFile = false;
  std::string name;
  long key = 0, index = 0, nvCount = 0;
  std::vector<long> nvs;
};

// The version is held as major * 1000 + minor, so 2.2 is 2002. Records that come before any
// version record are read as 1.0.
struct KxtFile {
  long version = 1000;
  std::vector<KxtNv> nvs;
  std::vector<KxtCp> cps;
  std::vector<KxtMt> mts;
  std::vector<KxtFb> fbs;
  std::vector<KxtValues> nvis, cpis;
  std::vector<KxtType> types;
  std::vector<unsigned> sisd;
  std::vector<KxtInheritance> inheritance;
  std::string failure; // why the read failed, "" when it did not
};

// Consumes one element from the record and then, recursively, its members, which follow their
// parent directly. The unnamed outermost element gets the name "*". False means that a field was
// missing or did not parse, and the element is then only partly filled.
inline bool ReadKxtElement(Fields& f, const KxtFile& file, bool named, int depth, KxtElement* e) {
  if (named && !f.Text("name", &e->name))
    return false;
  if (!named)
    e->name = "*";
  if (!f.Number("kxtype", &e->kind) || !f.Number("offset", &e->offset) ||
      !f.Number("size", &e->size) || !f.Bool("signed", &e->isSigned) ||
      !f.Number("arraysize", &e->arraySize) || f.Empty())
    return false;
  e->typeName = f.Take();
  // Members never look for the scope group, since it belongs to the type as a whole and would
  // otherwise be sought between two members.
  if (file.version >= 2002 && depth == 0) {
    const std::string* next = f.Peek();
    long v = 0;
    // A "scope:*" passes the prefix test but does not parse as a number, so nothing is consumed
    // and the defaults below apply. The starred tokens stay for the type record to accept.
    if (next && next->rfind("scope:", 0) == 0 && f.Number("scope", &v)) {
      e->scope = v;
      if (!f.Number("type-idx", &v))
        return false;
      e->typeIndex = v;
      if (f.Empty())
        e->refIndex = 0;
      else if (f.Peek()->rfind("ref-snvt-idx", 0) == 0 && f.Number("ref-snvt-idx", &v))
        e->refIndex = v;
    } else {
      e->scope = -1;
      e->typeIndex = -1;
      e->refIndex = 0;
    }
  }
  if ((e->kind == 4 || e->kind == 6) && e->size == 0 && e->arraySize > 0) {
    e->size = e->arraySize;
    e->arraySize = 0;
  }
  if (e->kind == 4 || e->kind == 6) {
    // The member count sits in the array size before version 2.1 and in the size from then on. In
    // a 2.1 file, size 0 with array size 3 has just become size 3 with array size 0, so three
    // members are read.
    long members = file.version < 2001 ? e->arraySize : e->size;
    for (long i = 0; i < members; ++i) {
      KxtElement m;
      if (!ReadKxtElement(f, file, true, depth + 1, &m))
        return false;
      e->members.push_back(m);
    }
  }
  return true;
}

// Reads one logical line into the file. Entries are added only once their fields have parsed, so a
// malformed record leaves no half-filled entry behind. Apart from type records, tokens left over
// after the known fields are mostly ignored.
inline bool ReadKxtRecord(const std::string& line, KxtFile* file) {
  std::vector<std::string> tokens = SplitRecord(line);
  if (tokens.empty())
    return true;
  std::string kind = tokens[0];
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : kind)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  Fields f(std::vector<std::string>(tokens.begin() + 1, tokens.end()));
  const long v = file->version;
  if (kind == "version") {
    // Both numbers are required: "version 2 2" sets 2002, which decides the fields expected in the
    // records after it.
    long major = 1, minor = 0;
    bool ok = f.Number("", &major) && f.Number("", &minor);
    file->version = major * 1000 + minor;
    return ok;
  }
  if (kind == "nv") {
    // The chain of && reads the tokens in file order, so the order of these calls is the record's
    // layout and must not be changed.
    KxtNv n;
    bool ok = f.Number("index", &n.index) && f.Text("name", &n.name) && f.Text("type", &n.type) &&
              f.Number("arraysize", &n.arraySize) && f.Bool("persistent", &n.persistent) &&
              f.Bool("readonly", &n.readOnly) && f.Bool("priority", &n.priority) &&
              f.Bool("output", &n.output) && f.Number("service", &n.service) &&
              f.Bool("authenticated", &n.authenticated) && f.Bool("polled", &n.polled) &&
              f.Bool("sync", &n.sync);
    // Later versions append fields to the end of the record, so each group is read only after the
    // older ones succeeded.
    if (ok && v >= 2000)
      ok = f.Bool("changeable", &n.changeable) && f.Bool("cp", &n.cp) && f.Text("sd", &n.sd) &&
           f.Number("key", &n.key) && f.Bool("inheriting", &n.inheriting);
    if (ok && v >= 2002)
      ok = f.Bool("auth-cfg", &n.authCfg) && f.Bool("prio-cfg", &n.prioCfg) &&
           f.Bool("svc-cfg", &n.svcCfg) && f.Number("max-rate", &n.maxRate) &&
           f.Number("mean-rate", &n.meanRate);
    if (ok)
      file->nvs.push_back(n);
    return ok;
  }
  if (kind == "cp") {
    KxtCp c;
    bool ok = f.Number("index", &c.index) && f.Text("name", &c.name) && f.Text("type", &c.type) &&
              f.Number("arraysize", &c.arraySize) && f.Bool("readonly", &c.readOnly);
    if (ok && v >= 2000)
      ok = f.Text("sd", &c.sd) && f.Number("key", &c.key) && f.Bool("inheriting", &c.inheriting);
    if (ok)
      file->cps.push_back(c);
    return ok;
  }
  if (kind == "mt") {
    KxtMt m;
    bool ok = f.Number("index", &m.index) && f.Text("name", &m.name) && f.Bool("bind", &m.bindable);
    if (ok)
      file->mts.push_back(m);
    return ok;
  }
  if (kind == "fb") {
    KxtFb b;
    bool ok = f.Number("index", &b.index) && f.Text("int", &b.internal) &&
              f.Text("ext", &b.external) && f.Text("profile", &b.profile);
    if (ok)
      file->fbs.push_back(b);
    return ok;
  }
  if (kind == "nvi" || kind == "cpi") {
    KxtValues values;
    long count = 0;
    if (!f.Number("", &values.index) || !f.Number("", &count))
      return false;
    // The record's count is of values, while entries holds bytes, so the expected number grows by
    // one for each value split in two. For "nvi 0 2 300 -1" the entries are 1u, 44u and 255u, and
    // the expected number rises from 2 to 3.
    long expected = count;
    while (!f.Empty()) {
      std::string t = f.Take();
      if (t.empty())
        continue;
      if (t[0] == '\'' || t[0] == '"') {
        values.entries.push_back(t);
        continue;
      }
      int n = atoi(t.c_str());
      // Negative values are brought into the range of a byte, so -2 becomes 254u.
      if (n < 0)
        values.entries.push_back(std::to_string(((n % 256) + 256) % 256) + "u");
      else if (n == 0)
        values.entries.push_back("0");
      else if (n <= 255)
        values.entries.push_back(std::to_string(n) + "u");
      else {
        values.entries.push_back(std::to_string(n / 256) + "u");
        values.entries.push_back(std::to_string(n % 256) + "u");
        ++expected;
      }
    }
    if (static_cast<long>(values.entries.size()) != expected)
      return false;
    (kind == "nvi" ? file->nvis : file->cpis).push_back(values);
    return true;
  }
  if (kind == "type") {
    KxtType t;
    if (f.Empty())
      return false;
    t.name = f.Take();
    // Stricter than the builder's reader, which ignores what is left: tokens left over, but for
    // the scope group of a type of the model, would be members the description's counts lost.
    if (!ReadKxtElement(f, *file, false, 0, &t.top))
      return false;
    // These starred tokens are what the element reader left when the scope group held no numbers.
    while (!f.Empty()) {
      std::string rest = f.Take();
      if (rest != "scope:*" && rest != "type-idx:*" && rest != "ref-snvt-idx:*")
        return false;
    }
    file->types.push_back(t);
    return true;
  }
  // The bytes are hexadecimal with or without 0x, and several such records append to the same list
  // in file order.
  if (kind == "sisd") {
    while (!f.Empty()) {
      std::string t = f.Take();
      char* end = nullptr;
      unsigned long b = strtoul(t.c_str(), &end, 16);
      if (t.empty() || *end)
        return false;
      file->sisd.push_back(static_cast<unsigned>(b));
    }
    return true;
  }
  if (kind == "cpfs" || kind == "cpns") {
    KxtInheritance r;
    r.inFile = kind == "cpfs";
    if (!f.Text("name", &r.name) || !f.Number("key", &r.key) || !f.Number("index", &r.index) ||
        !f.Number("nvcount", &r.nvCount))
      return false;
    // Numbers are taken until the first token that is not one for nv. The stated nvCount is kept
    // as read, separately from the size of this list.
    long nv = 0;
    while (!f.Empty() && f.Number("nv", &nv))
      r.nvs.push_back(nv);
    file->inheritance.push_back(r);
    return true;
  }
  return true; // a record of an unknown kind is skipped
}

/// Reads a .kxt text; `failure` tells why it could not be read.
inline KxtFile ReadKxt(const std::string& text) {
  KxtFile file;
  std::istringstream in(text);
  std::string physical, logical;
  int line = 0;
  bool pending = false;
  // An all-blank line becomes empty; a carriage return at the end goes too, so files with CRLF
  // line ends read the same.
  auto trim = [](std::string s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  while (std::getline(in, physical)) {
    ++line;
    std::string t = trim(physical);
    // The continued line is joined without adding a blank, and the next line loses its leading
    // ones. A blank before the backslash therefore has to separate the tokens: "a \" and "b" give
    // "a b", but "a\" and "  b" give "ab".
    if (!t.empty() && t.back() == '\\') {
      logical += t.substr(0, t.size() - 1);
      pending = true;
      continue;
    }
    logical += t;
    pending = false;
    // Comments are recognised on the joined line, so a comment ending in a backslash takes the
    // next line with it.
    if (!logical.empty() && logical[0] != '#' && logical[0] != ';' &&
        !ReadKxtRecord(logical, &file)) {
      // The number is that of the last physical line of a continued record. Records read before it
      // stay in the file.
      file.failure = "malformed in line " + std::to_string(line) + ": " + logical;
      return file;
    }
    logical.clear();
  }
  // The last line ended in a backslash, so its record was never handed to the record reader.
  if (pending)
    file.failure = "unexpected end of the file";
  return file;
}

// ---- the .bif and .bf2

struct XifFileRecord {
  std::string name;
  long index = 0, type = 0;
  std::vector<uint8_t> bytes;
};

// A row lacks the positions whose cells are not numbers. An unset selfDoc means no text was given,
// which differs from the explicit "*".
struct XifFile {
  long major = 0, minor = 0;
  std::string programId;
  std::vector<std::map<int, long>> rows; // the number rows, their cells by position
  std::optional<std::string> selfDoc;
  std::vector<std::string> body;
  std::vector<XifFileRecord> files;
  std::vector<uint8_t> nvval;
  std::string failure;
};

// Base 0 lets the prefix choose: 0x10 is 16 and 010 is 8. Any trailing character, even a blank,
// makes the parse fail.
inline bool ParseXifNumber(const std::string& text, long* out) {
  if (text.empty())
    return false;
  char* end = nullptr;
  *out = strtol(text.c_str(), &end, 0);
  return *end == 0;
}

// Appends the low 32 bits with the high byte first, without leading zero bytes but with at least
// one byte: 0 gives 00, 0x100 gives 01 00, and 0x0001 gives just 01.
inline void AppendValueBytes(unsigned long value, std::vector<uint8_t>* bytes) {
  bool started = false;
  for (int shift = 24; shift >= 0; shift -= 8) {
    uint8_t b = static_cast<uint8_t>(value >> shift);
    if (b || started || shift == 0) {
      bytes->push_back(b);
      started = true;
    }
  }
}

// Decodes the text between the quotes. An unknown escape, or a backslash at the end, makes the
// result false, though decoding goes on to the end.
inline bool ParseQuotedText(const std::string& text, std::vector<uint8_t>* bytes) {
  bool ok = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes->push_back(static_cast<uint8_t>(text[i]));
      continue;
    }
    char c = ++i < text.size() ? text[i] : 0;
    if (c == 'a' || c == 't' || c == 'n') {
      bytes->push_back(c == 'a' ? 7 : c == 't' ? 9 : 10);
    } else if (c == '0' || c == 'x') {
      int base = c == '0' ? 8 : 16;
      size_t start = i + 1, end = start;
      // The digits are taken greedily and may make several bytes: \x4142 gives 41 42, and \0101 is
      // octal 101, the byte 65. A \0 with no digits after it is a single zero byte. A digit meant
      // as plain text after an escape would be read as part of it.
      while (end < text.size() && (base == 16 ? isxdigit(static_cast<unsigned char>(text[end]))
                                              : (text[end] >= '0' && text[end] <= '7')))
        ++end;
      unsigned long v =
          end > start ? strtoul(text.substr(start, end - start).c_str(), nullptr, base) : 0;
      AppendValueBytes(v, bytes);
      // The loop's own increment then moves to the first character after the digits.
      i = end - 1;
    } else {
      ok = false;
    }
  }
  return ok;
}

inline bool ParseHexList(const std::string& text, std::vector<uint8_t>* bytes) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == ',' || c == '\t') {
      ++i;
      continue;
    }
    // The prefix is skipped by hand because strtoul knows 0x but not \x.
    if ((c == '0' || c == '\\') && i + 1 < text.size() &&
        (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      i += 2;
      continue;
    }
    char* end = nullptr;
    // An unbroken run of digits is one number, so 0102 gives the bytes 01 02, and a run of more
    // than eight digits keeps only its last four bytes. Separators or prefixes are needed to keep
    // leading zero bytes.
    unsigned long v = strtoul(text.c_str() + i, &end, 16);
    if (end == text.c_str() + i)
      return false;
    AppendValueBytes(v, bytes);
    i = static_cast<size_t>(end - text.c_str());
  }
  return true;
}

/// Reads a .bif or .bf2 text through the reader's phases.
inline XifFile ReadXif(const std::string& text) {
  XifFile file;
  std::istringstream in(text);
  std::string raw;
  int phase = 1, line = 0;
  std::optional<XifFileRecord> pending;
  // Stores the open file record if it has gathered bytes. Clearing the bytes afterwards keeps a
  // second call, such as the one at the end of the text, from storing the record twice.
  auto commit = [&] {
    if (pending && !pending->bytes.empty())
      file.files.push_back(*pending);
    if (pending)
      pending->bytes.clear();
  };
  // Closes the record before and opens one from a line holding the keyword, a name, an index and a
  // type. The name may be quoted to contain blanks.
  auto header = [&](const std::string& l) {
    commit();
    std::vector<std::string> t = SplitRecord(l);
    XifFileRecord r;
    if (t.size() < 4 || !ParseXifNumber(t[2], &r.index) || !ParseXifNumber(t[3], &r.type))
      return false;
    r.name = t[1];
    pending = r;
    return true;
  };
  // A line is either one quoted text, with whatever follows the closing quote ignored, or a list
  // of hexadecimal values.
  auto value = [&](const std::string& l, std::vector<uint8_t>* bytes) {
    if (l.empty())
      return true;
    if (l[0] == '"') {
      size_t end = l.find('"', 1);
      return ParseQuotedText(l.substr(1, end == std::string::npos ? std::string::npos : end - 1),
                             bytes);
    }
    return ParseHexList(l, bytes);
  };
  while (std::getline(in, raw)) {
    ++line;
    if (!raw.empty() && raw.back() == '\r')
      raw.pop_back();
    size_t start = raw.find_first_not_of(" \t");
    std::string l = start == std::string::npos ? "" : raw.substr(start);
    // Comment lines are skipped in every phase without advancing it, though they count in the line
    // number.
    if (!l.empty() && l[0] == '#')
      continue;
    std::string lower = l;
    for (char& c : lower)
      c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    bool ok = true;
    auto startsWith = [&](const char* word) { return lower.rfind(word, 0) == 0; };
    if (phase == 1) {
      // All three markers are 12 characters long. The search starts at 1, so the marker has to
      // have something before it on the line.
      size_t at = std::string::npos, markLength = 12;
      for (const char* marker : {"xif version ", "bif version ", "bf2 version "})
        if ((at = lower.find(marker, 1)) != std::string::npos)
          break;
      // The search for the dot starts one character past the marker, leaving room for at least one
      // digit. In "X bif version 4.1" the marker is at 2 and the dot at 15, giving 4 and 1.
      size_t dot = at == std::string::npos ? at : l.find('.', at + markLength + 1);
      ok = dot != std::string::npos &&
           ParseXifNumber(l.substr(at + markLength, dot - at - markLength), &file.major) &&
           ParseXifNumber(l.substr(dot + 1), &file.minor);
      phase = 2;
    } else if (phase == 2) {
      ok = startsWith("copyright");
      phase = 3;
    } else if (phase == 3) {
      ok = lower.find("run on", 1) != std::string::npos;
      phase = 4;
    } else if (phase == 4) {
      ok = l.empty();
      phase = 5;
    } else if (phase == 5) {
      ok = !l.empty();
      file.programId = l;
      phase = 6;
    } else if (phase >= 6 && phase <= 10) {
      // Blank lines do not use up a row. The keywords are tested here as well because a blank line
      // after a file's values leads back to phase 6.
      if (l.empty()) {
      } else if (l[0] == '*') {
        phase = 12;
      } else if (startsWith("file")) {
        ok = header(l);
        phase = 15;
      } else if (startsWith("nvval")) {
        phase = 17;
      } else {
        std::map<int, long> row;
        std::vector<std::string> cells;
        std::string cell;
        // The added blank closes the last cell.
        for (char c : l + " ") {
          if (c == ' ' || c == '\t' || c == ',' || c == ';') {
            if (!cell.empty())
              cells.push_back(cell);
            cell.clear();
          } else {
            cell += c;
          }
        }
        for (size_t i = 0; i < cells.size() && i < 80; ++i) {
          long v = 0;
          // A cell that is not a number is left out but keeps its position: "3 x 7" gives cells 0
          // and 2.
          if (ParseXifNumber(cells[i], &v))
            row[static_cast<int>(i)] = v;
        }
        file.rows.push_back(row);
        // The fifth row leads to phase 11, where a lone star is required.
        ++phase;
      }
    } else if (phase == 11) {
      ok = l == "*";
      phase = 12;
    } else if (phase == 12) {
      // Text lines are joined with nothing between them and lose only their opening quote. A blank
      // line or a lone star ends the text.
      if (l.empty())
        phase = 13;
      else if (l == "*") {
        file.selfDoc = "*";
        phase = 13;
      } else if (l[0] == '"')
        file.selfDoc = file.selfDoc.value_or("") + l.substr(1);
      else
        ok = false;
    } else if (phase == 13) {
      if (startsWith("file")) {
        ok = header(l);
        phase = 15;
      } else if (startsWith("nvval")) {
        phase = 17;
      } else {
        // Blank lines are kept in the body, so its entries match the lines of the text apart from
        // comments and leading blanks.
        file.body.push_back(l);
      }
    } else if (phase == 15) {
      if (l.empty())
        phase = 6;
      else if (startsWith("file"))
        ok = header(l);
      else if (startsWith("nvval")) {
        commit();
        phase = 17;
      } else
        ok = pending && value(l, &pending->bytes);
    } else if (phase == 17) {
      // Repeated headings are skipped, and the values below them all go into one list.
      if (l.empty() || startsWith("nvval")) {
      } else if (startsWith("file")) {
        ok = header(l);
        phase = 15;
      } else {
        ok = value(l, &file.nvval);
      }
    }
    if (!ok) {
      file.failure = "unexpected data in line " + std::to_string(line) + ": " + l + " (phase " +
                     std::to_string(phase) + ")";
      return file;
    }
  }
  // The last file record has no following header to close it.
  commit();
  return file;
}

} // namespace modcomp_test
