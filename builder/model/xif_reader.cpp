// The external interface file reader: a line state machine over the header, the program ID,
// the number rows, the self-documentation, the body, the FILE records and the NVVAL bytes.
#include <algorithm>
#include <cstdlib>

#include "builder/common/helpers.h"
#include "builder/common/string_enum.h"
#include "builder/model/model_files.h"
#include "builder/model/xif_file.h"
#include "builder/project/text_rules.h"
#include "builder/service/builder_console.h"
#include "platform/exception.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

// Strings and message codes of the reader.
constexpr unsigned kStrException = 19, kStrExtraCells = 20, kStrReading = 23, kStrUnexpected = 24,
                   kStrEscape = 25, kStrConstruct = 26;
constexpr int kErrFileException = 5, kErrException = 6, kErrUnexpected = 7, kErrEscape = 8,
              kErrConstruct = 9, kWarnExtraCells = 4001;

/// Version markers of the first line, looked for in this order.
constexpr const char* kVersionMarkers[] = {"xif version ", "bif version ", "bf2 version "};

constexpr int kMaxHexSteps = 500; // items of one value line

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && plat::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

} // namespace

CXifFile::CFileRecord::~CFileRecord() = default;

CXifFile::CXifFile(CBuilderConsole* console) : console(console) {}

CXifFile::CXifFile(CBuilderConsole* console, const char* path, unsigned descriptionId)
    : console(console) {
  Read(console, path, descriptionId);
}

CXifFile::~CXifFile() = default;

CXifFile::Row& CXifFile::GetRow(int row) {
  if (row < 1 || row > kRowCount)
    throw CKawException(kawOutOfRange, 171, row - 1, kRowCount);
  return rows[row - 1];
}

const CXifFile::Row& CXifFile::GetRow(int row) const {
  return const_cast<CXifFile*>(this)->GetRow(row);
}

bool CXifFile::Read(CBuilderConsole* readConsole, const char* name, unsigned descriptionId) {
  console = readConsole;
  path = name ? name : "";
  description = nxThisModule().LoadString(descriptionId);
  isInterfaceFile = plat::ToLower(path).find(".bif", 1) != std::string::npos;
  plat::LineReader file;
  if (!OpenModelFile(console, file, path))
    return false;
  file.Close();
  lineCounter = 0;
  try {
    // The file is read whole; one that opened but cannot be read holds no lines, as when it is
    // read line by line.
    std::string text;
    if (!plat::ReadFileText(path, text))
      text.clear();
    return Parse(text);
  } catch (CFileException& e) {
    console->error(kErrFileException, kStrException, path.c_str(),
                   GetFileExceptionText(&e).c_str());
  } catch (CException& e) {
    console->error(kErrException, kStrException, path.c_str(), GetExceptionText(&e).c_str());
  }
  return false;
}

bool CXifFile::ReadLine(const std::string& text, size_t& at, std::string& line) {
  // Lines end at an LF, the CR of a CR LF pair with it; a last line without one is a line.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos)
      end = text.size();
    else if (end > at && text[end - 1] == '\r')
      --end;
    line.assign(text, at, end - at);
    at = next;
    ++lineCounter;
    line.erase(0, std::min(line.find_first_not_of(" \t\r\n\v\f"), line.size()));
    if (line.empty() || line[0] != '#')
      return true;
  }
  line.clear();
  return false;
}

bool CXifFile::Parse(const std::string& text) {
  console->trace(kStrReading, description.c_str(), path.c_str());
  int phase = 1;
  bool afterFiles = false; // phase 6 was reached again from the FILE records
  bool xifFormat = false;  // the header names the external interface format itself
  CFileRecord pending;
  std::string line;
  // An end of the body: the empty line an external interface file writes after it is the end,
  // not a body line of its own.
  auto endBody = [&]() {
    if (xifFormat && !body.IsEmpty() && body.GetTail().empty())
      body.RemoveTail();
  };
  size_t at = 0;
  while (ReadLine(text, at, line)) {
    // Only the header's lines are read in lower case; the record words are matched in any.
    const std::string lower = phase <= 3 ? plat::ToLower(line) : std::string();
    const bool isFile = StartsWithNoCase(line, "file");
    const bool isNvval = StartsWithNoCase(line, "nvval");
    const int current = phase;
    bool ok = true;
    switch (phase) {
    case 1:
      ok = ParseVersion(lower, xifFormat);
      phase = 2;
      break;
    case 2:
      ok = StartsWith(lower, "copyright");
      phase = 3;
      break;
    case 3:
      ok = lower.find("run on", 1) != std::string::npos;
      phase = 4;
      break;
    case 4:
      ok = line.empty();
      phase = 5;
      break;
    case 5:
      ok = !line.empty() && programId.Set(line);
      phase = 6;
      break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      if (line.empty())
        break;
      if (line[0] == '*') {
        phase = 12;
      } else if (isFile) {
        CommitFileRecord(pending);
        ok = ParseFileHeader(pending, line);
        phase = 15;
      } else if (isNvval) {
        phase = 17;
      } else if (afterFiles) {
        // Number rows come before the file records; one after them would overwrite row 1.
        ok = false;
      } else {
        ok = SetRow(line, lineCounter, rows[phase - 6]);
        ++phase;
      }
      break;
    case 11:
      ok = line == "*";
      phase = 12;
      break;
    case 12:
      if (line.empty()) {
        // The end of the rows right before the empty line: an empty self-documentation.
        if (!selfDoc.IsSet(false))
          selfDoc.Set("");
        phase = 13;
      } else if (line[0] == '"') {
        selfDoc.Set(selfDoc.Get(true) + line.substr(1));
      } else if (line == "*") {
        selfDoc.Set("*");
        phase = 13;
      } else {
        ok = false;
      }
      break;
    case 13:
      if (isFile) {
        endBody();
        CommitFileRecord(pending);
        ok = ParseFileHeader(pending, line);
        phase = 15;
      } else if (isNvval) {
        endBody();
        phase = 17;
      } else {
        body.AddTail(line);
      }
      break;
    case 15:
      if (line.empty()) {
        phase = 6;
        afterFiles = true;
      } else if (isFile) {
        CommitFileRecord(pending);
        ok = ParseFileHeader(pending, line);
      } else if (isNvval) {
        CommitFileRecord(pending);
        phase = 17;
      } else {
        ok = ParseValueLine(line, pending.bytes);
      }
      break;
    case 17:
      if (line.empty() || isNvval)
        break;
      if (isFile) {
        CommitFileRecord(pending);
        ok = ParseFileHeader(pending, line);
        phase = 15;
      } else {
        ok = ParseValueLine(line, nvvalBytes);
      }
      break;
    }
    if (!ok) {
      console->error(kErrUnexpected, kStrUnexpected, path.c_str(), lineCounter, line.c_str(),
                     current);
      return false;
    }
  }
  if (phase == 13)
    endBody();
  CommitFileRecord(pending);
  return true;
}

bool CXifFile::ParseVersion(const std::string& lower, bool& xifFormat) {
  for (const char* marker : kVersionMarkers) {
    size_t at = lower.find(marker, 1);
    if (at == std::string::npos)
      continue;
    size_t begin = at + std::char_traits<char>::length(marker);
    size_t dot = lower.find('.', begin + 1);
    xifFormat = marker == kVersionMarkers[0];
    return dot != std::string::npos && ParseNumber(lower.substr(begin, dot - begin), major) &&
           ParseNumber(lower.substr(dot + 1), minor);
  }
  return false;
}

bool CXifFile::ParseNumber(const std::string& text, int& out) {
  return ParseInt32(text.c_str(), 0, out);
}

bool CXifFile::SetRow(const std::string& line, int lineNumber, Row& row) {
  CStringEnum tokens(line.c_str(), " \t,;");
  std::string token;
  for (int cell = 0; tokens.GetNext(token); ++cell) {
    if (cell == kRowCells) {
      console->warning(kWarnExtraCells, kStrExtraCells, path.c_str(), lineNumber);
      break;
    }
    int value;
    if (ParseNumber(token, value))
      row[static_cast<size_t>(cell)].Set(value);
  }
  return true;
}

bool CXifFile::ParseFileHeader(CFileRecord& record, const std::string& line) {
  record.bytes.RemoveAll();
  CStringEnum tokens(line.c_str(), " \t");
  std::string keyword, name, index, type;
  if (!tokens.GetNext(keyword) || !tokens.GetNext(name) || !tokens.GetNext(index) ||
      !tokens.GetNext(type))
    return false;
  record.name.Set(name);
  int number;
  if (!ParseNumber(index, number))
    return false;
  record.index.Set(number);
  if (!ParseNumber(type, number))
    return false;
  record.type.Set(number);
  return true;
}

void CXifFile::CommitFileRecord(CFileRecord& record) {
  if (record.bytes.IsEmpty())
    return;
  fileRecords.AddTail(record);
  record.bytes.RemoveAll();
}

bool CXifFile::ParseValueLine(const std::string& text, ByteList& bytes) {
  std::string line = plat::TrimLeft(text, " \t\r\n\v\f");
  if (line.empty())
    return true;
  if (line[0] != '"')
    return ParseHexList(line, bytes);
  size_t close = line.find('"', 1);
  return ParseQuotedText(line.substr(1, close == std::string::npos ? close : close - 1), bytes);
}

bool CXifFile::ParseQuotedText(const std::string& text, ByteList& bytes) {
  bool ok = true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes.AddTail(static_cast<uint8_t>(text[i]));
      continue;
    }
    char code = ++i < text.size() ? text[i] : '\\';
    switch (code) {
    case 'a':
      bytes.AddTail(7);
      break;
    case 't':
      bytes.AddTail(9);
      break;
    case 'n':
      bytes.AddTail(10);
      break;
    case '0':
    case 'x': {
      // An octal escape takes up to three digits after its 0, a hexadecimal one up to two, as
      // the writers put them and the packer reads them, so that a digit after one stays a
      // character.
      const bool hex = code == 'x';
      size_t end = i + 1;
      while (end < text.size() && end < i + (hex ? 3 : 4) &&
             (hex ? IsHexDigit(text[end]) : IsOctalDigit(text[end])))
        ++end;
      unsigned value = 0;
      if (end > i + 1)
        ScanUInt32(text.substr(i + 1, end - i - 1).c_str(), hex ? 16 : 8, value);
      AppendValueBytes(value, bytes);
      i = end - 1;
      break;
    }
    default:
      console->error(kErrEscape, kStrEscape, code, path.c_str(), lineCounter,
                     static_cast<int>(i + 1), text.c_str());
      ok = false;
      break;
    }
  }
  return ok;
}

bool CXifFile::ParseHexList(const std::string& text, ByteList& bytes) {
  int steps = 0;
  for (size_t i = 0; i < text.size();) {
    if (++steps > kMaxHexSteps) {
      console->error(kErrConstruct, kStrConstruct, path.c_str(), lineCounter, text.c_str());
      return false;
    }
    char c = text[i];
    if (c == ' ' || c == ',') {
      ++i;
    } else if ((c == '0' || c == '\\') && i + 1 < text.size() &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      i += 2;
    } else {
      unsigned value = 0;
      const char* start = text.c_str() + i;
      const char* end = ScanUInt32(start, 16, value);
      if (end == start)
        return false;
      AppendValueBytes(value, bytes);
      i += static_cast<size_t>(end - start);
    }
  }
  return true;
}

void CXifFile::AppendValueBytes(unsigned value, ByteList& bytes) {
  bool started = false;
  for (int shift = 24; shift >= 0; shift -= 8) {
    uint8_t byte = static_cast<uint8_t>(value >> shift);
    if (byte || started || shift == 0) {
      bytes.AddTail(byte);
      started = true;
    }
  }
}
