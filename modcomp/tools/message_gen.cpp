// Builds a binary message file of the compiler from the message table, after checking that
// every number is there once, every level is known and every text fits its inserts.
//
//   message_gen <table> <output file> <framework name>
//
// The file: 4 bytes (the count of numbers), then for each number n from 1 an 8-byte index entry
// at offset 8n-4 (32-bit offset and length, little-endian), then the texts, each followed by a
// zero byte. "@TARGET@" in a text becomes the framework name.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "modcomp/diagnostics.h"
#include "modcomp/message_format.h"

namespace {

struct Entry {
  bool present = false;
  std::string text;
};

bool Fail(const std::string& table, int line, const std::string& why) {
  std::cerr << table << ":" << line << ": " << why << "\n";
  return false;
}

/// The insert kinds the text's conversions take, or false with `why` when one is unknown.
bool InsertsOf(const std::string& text, std::string* kinds, std::string* why) {
  kinds->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%')
      continue;
    MsgConversion c;
    if (!ScanMsgConversion(text.c_str() + i, &c)) {
      *why = "unknown conversion at \"" + text.substr(i, 6) + "\"";
      return false;
    }
    if (char kind = MsgInsertKind(c.conv))
      *kinds += kind;
    i += c.length - 1;
  }
  return true;
}

bool ValidLevel(const std::string& level) {
  if (level == "D" || level == "H" || level == "-")
    return true;
  for (size_t i = 0; i < level.size(); ++i) {
    bool digit = level[i] >= '0' && level[i] <= '5';
    if (i % 2 == 0 ? !digit : level[i] != '/')
      return false;
  }
  return !level.empty() && level.size() % 2 == 1;
}

void Put32(std::string* out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    (*out)[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: message_gen <table> <output file> <framework name>\n";
    return 2;
  }
  const std::string table = argv[1];
  std::ifstream in(table);
  if (!in) {
    std::cerr << table << ": cannot be read\n";
    return 1;
  }
  std::vector<Entry> entries(kLastMessage + 1);
  bool ok = true;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    // number <TAB> level <TAB> inserts <TAB> text
    std::vector<std::string> fields;
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      size_t tab = line.find('\t', start);
      if (tab == std::string::npos)
        break;
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    if (fields.size() != 3) {
      ok = Fail(table, lineNo, "expected number, level, inserts and text separated by tabs");
      continue;
    }
    std::string text = line.substr(start);
    char* end = nullptr;
    long number = strtol(fields[0].c_str(), &end, 10);
    if (*end || number < 1 || number > kLastMessage) {
      ok = Fail(table, lineNo, "message number outside 1 to " + std::to_string(kLastMessage));
      continue;
    }
    if (entries[number].present)
      ok = Fail(table, lineNo, "message " + fields[0] + " is given twice");
    if (!ValidLevel(fields[1]))
      ok = Fail(table, lineNo, "unknown level \"" + fields[1] + "\"");
    std::string declared = fields[2] == "-" ? "" : fields[2];
    if (declared.find_first_not_of("sd") != std::string::npos || declared.size() > 2)
      ok = Fail(table, lineNo, "inserts are at most two of s and d, or -");
    for (size_t at; (at = text.find("@TARGET@")) != std::string::npos;)
      text.replace(at, 8, argv[3]);
    std::string kinds, why;
    if (!InsertsOf(text, &kinds, &why))
      ok = Fail(table, lineNo, why);
    else if (kinds != declared)
      ok =
          Fail(table, lineNo,
               "the text takes inserts \"" + kinds + "\" but the table gives \"" + declared + "\"");
    std::string tag = " [MDC#" + std::to_string(number) + "]";
    if (text.size() >= 1023 - tag.size())
      ok = Fail(table, lineNo, "the text is too long for the message buffer");
    if (text.empty())
      ok = Fail(table, lineNo, "empty text");
    entries[number] = Entry{true, text};
  }
  for (int n = 1; n <= kLastMessage; ++n)
    if (!entries[n].present)
      ok = Fail(table, 0, "message " + std::to_string(n) + " has no line");
  if (!ok)
    return 1;

  const size_t indexEnd = 8 * kLastMessage + 4;
  std::string file(indexEnd, '\0');
  Put32(&file, 0, kLastMessage);
  for (int n = 1; n <= kLastMessage; ++n) {
    Put32(&file, 8 * n - 4, static_cast<uint32_t>(file.size()));
    Put32(&file, 8 * n, static_cast<uint32_t>(entries[n].text.size()));
    file += entries[n].text;
    file += '\0';
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  if (!out.flush()) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
