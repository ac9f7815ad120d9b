// The tests' console recorder and fixture paths.
#include "builder/tests/test_support.h"

#include <cstdlib>

#include "platform/text_file.h"

namespace builder_test {
namespace {

// The callback is a free function without a context argument, so the record has to be shared by
// all consoles of the process. Being local to the function, it is created on first use.
std::vector<Line>& Recorded() {
  static std::vector<Line> lines;
  return lines;
}

} // namespace

void RecordLine(int level, const char* text) {
  Recorded().emplace_back(level, text);
}

std::vector<Line> TakeLines() {
  std::vector<Line> lines = std::move(Recorded());
  // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
  Recorded().clear();
  return lines;
}

std::vector<std::string> TakeTexts() {
  std::vector<std::string> texts;
  for (const Line& line : TakeLines())
    texts.push_back(line.second);
  return texts;
}

RecordingConsole::RecordingConsole() {
  // Lines that an earlier test left in the shared record must not show up in this one.
  Recorded().clear();
  Advise(RecordLine);
  SetVerbosity(2);
}

RecordingConsole::~RecordingConsole() {
  // Detaches the callback, so nothing more is recorded through this console. The cast gives the
  // null its callback type.
  Advise(static_cast<CmxMessageCallback>(nullptr));
}

std::vector<Line> RecordingConsole::Take() {
  return TakeLines();
}

std::vector<std::string> RecordingConsole::TakeProblems() {
  // The low four bits of the level mark a problem: 129 and 130 have some set, 128 has none. Plain
  // lines are removed from the record as well, not left for a later Take.
  std::vector<std::string> problems;
  for (const Line& line : Take())
    if ((line.first & 0x0F) != 0)
      problems.push_back(line.second);
  return problems;
}

std::string DataPath(const std::string& name) {
  return std::string(NEXORA_TEST_DATA) + "/" + name;
}

std::string ReadBytes(const std::string& path) {
  std::string text;
  plat::ReadFileText(path, text);
  return text;
}

std::vector<int> Cells(const CXifFile::Row& row) {
  std::vector<int> cells;
  for (const CAttribute<int>& cell : row) {
    if (!cell.IsSet(false))
      break;
    cells.push_back(cell.Get());
  }
  return cells;
}

std::vector<int> Bytes(const ByteList& list) {
  return std::vector<int>(list.begin(), list.end());
}

std::vector<std::string> Lines(const StringList& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

std::vector<int> Numbers(const char* text) {
  std::vector<int> out;
  for (const char* p = text; *p;) {
    char* end;
    out.push_back(static_cast<int>(std::strtol(p, &end, 10)));
    if (end == p)
      break;
    p = end;
    // Trailing blanks have to be consumed here. Otherwise the loop would go round once more and
    // add a 0 for them.
    while (*p == ' ')
      ++p;
  }
  return out;
}

} // namespace builder_test
