// The symbol table of a micro server.
#include "builder/common/symbol_table.h"

#include <cctype>

#include "builder/project/text_rules.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {
constexpr const char* kWhiteSpace = " \t\r\n\v\f";
}

CSymbolTable::CSymbolTable() = default;

CSymbolTable::CSymbolTable(const char* path) {
  Read(path);
}

CSymbolTable::CSymbolTable(const CSymbolTable& other) = default;
CSymbolTable& CSymbolTable::operator=(const CSymbolTable& other) = default;
CSymbolTable::~CSymbolTable() = default;

bool CSymbolTable::Read(const char* path) {
  const std::string name = path ? path : "";
  // File names compare exactly: another spelling may be another file here.
  if (!file.empty() && name == file)
    return true;
  lines.RemoveAll();
  file.clear();
  plat::LineReader reader;
  if (name.empty() || !reader.Open(name))
    return false;
  // The name is remembered only once the file is read, so that a missing file is tried again.
  file = name;
  std::string line;
  while (reader.ReadLine(line)) {
    line = plat::TrimLeft(line, kWhiteSpace);
    if (line.empty() || line[0] == '#' || line[0] == ';')
      continue;
    lines.AddTail(line);
  }
  return true;
}

bool CSymbolTable::GetValue(const char* symbol, unsigned& value) const {
  const std::string wanted = symbol ? symbol : "";
  if (wanted.empty())
    return false;
  for (const std::string& line : lines) {
    // The value, white space, then the name: a symbol is matched by its whole name only.
    size_t gap = line.find_first_of(kWhiteSpace);
    if (gap == std::string::npos)
      continue;
    if (plat::Trim(line.substr(gap), kWhiteSpace) != wanted)
      continue;
    std::string digits = line.substr(0, gap);
    unsigned found;
    if (!digits.empty() && std::isxdigit(static_cast<unsigned char>(digits[0])) &&
        ParseUInt32(digits.c_str(), 16, found)) {
      value = found;
      return true;
    }
  }
  return false;
}

bool CSymbolTable::GetValue(const char* path, const char* symbol, unsigned& value) {
  return Read(path) && GetValue(symbol, value);
}
