// Shared pieces of the builders' tests: a console whose lines are kept, and the fixture files.
#pragma once
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "builder/model/xif_file.h"
#include "builder/service/builder_console.h"

namespace builder_test {

constexpr unsigned kInterfaceFile = 21;        // string 21, "external interface file"
constexpr std::time_t kFixedTime = 1767607200; // Mon Jan  5 10:00:00 2026 UTC

using Line = std::pair<int, std::string>;

/// A message callback that keeps the lines it is given, and what it kept, emptying the record.
void RecordLine(int level, const char* text);
std::vector<Line> TakeLines();
/// The texts of the kept lines, emptying the record.
std::vector<std::string> TakeTexts();

/// A builder console at trace verbosity that keeps the lines it produces.
class RecordingConsole : public CBuilderConsole {
public:
  RecordingConsole();
  ~RecordingConsole() override;
  /// The lines so far, emptying the record.
  std::vector<Line> Take();
  /// The texts of the error and warning lines so far, emptying the record.
  std::vector<std::string> TakeProblems();
};

/// The path of a file of the tests' data folder.
std::string DataPath(const std::string& name);
/// A file's bytes ("" when it cannot be read).
std::string ReadBytes(const std::string& path);

/// The set cells of a row from the first, up to the first unset one.
std::vector<int> Cells(const CXifFile::Row& row);
std::vector<int> Bytes(const ByteList& list);
std::vector<std::string> Lines(const StringList& list);
/// The numbers of a text separated by blanks.
std::vector<int> Numbers(const char* text);

} // namespace builder_test
