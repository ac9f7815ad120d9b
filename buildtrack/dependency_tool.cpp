// The line tests of the file format and the exception funnel.
#include "buildtrack/dependency_tool.h"

#include <cstdarg>

#include "buildtrack/dependency_exception.h"
#include "buildtrack/detail/format.h"
#include "platform/strings.h"

namespace {
// The message of a caught exception is read into a buffer of this size.
constexpr unsigned kMessageBuffer = 254;
} // namespace

// Tells comment lines and section heads apart from other text, and turns read and write failures
// into one exception type. Printf formats its text first and writes it inside Funnelled, whose
// catch clauses pick a Handle overload. End of file comes back as true; other failures go on to
// Rethrow, which always throws. Nothing is kept between calls.
CDependencyTool::~CDependencyTool() = default;

bool CDependencyTool::IsComment(const std::string& line, bool emptyIsComment) {
  if (line.empty())
    return emptyIsComment;
  // A line of blanks alone gives npos and is no comment even with emptyIsComment set, so
  // IsSectionHead tests for empty again after trimming.
  size_t first = line.find_first_not_of(buildtrack::kBlanks);
  return first != std::string::npos && (line[first] == '#' || line[first] == ';');
}

bool CDependencyTool::IsSectionHead(std::string& line, std::string& name) {
  if (IsComment(line, true))
    return false;
  line = plat::TrimLeft(line, buildtrack::kBlanks);
  if (line.empty() || line[0] != '[')
    return false;
  size_t close = line.find(']');
  // "[]" closes at 1 and stops here; "[ ]" closes at 2, passes, and fails below once its name is
  // trimmed to nothing.
  if (close == std::string::npos || close < 2)
    return false;
  name = plat::Trim(std::string_view(line).substr(1, close - 1), buildtrack::kBlanks);
  return !name.empty();
}

void CDependencyTool::Printf(buildtrack::CArchive& archive, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = plat::FormatV(format, args);
  va_end(args);
  Funnelled([&] { archive.WriteString(text); });
}

bool CDependencyTool::Handle(buildtrack::CArchiveException& e) {
  if (e.m_cause == buildtrack::CArchiveException::endOfFile)
    return true;
  Rethrow(e, nullptr);
}

bool CDependencyTool::Handle(buildtrack::CFileException& e) {
  if (e.m_cause == buildtrack::CFileException::endOfFile)
    return true;
  Rethrow(e, e.m_strFileName.c_str());
}

bool CDependencyTool::Handle(CException& e) {
  Rethrow(e, nullptr);
}

void CDependencyTool::Rethrow(CException& caught, const char* fileName) {
  char message[kMessageBuffer] = "";
  if (!caught.GetErrorMessage(message, kMessageBuffer) || message[0] == '\0')
    throw CDependencyException(BTR_NO_DETAILS, buildtrack::IDS_NO_DETAILS);
  // Only the CFileException overload passes a name; the others give null.
  if (fileName)
    throw CDependencyException(BTR_FILE_ERROR, buildtrack::IDS_FILE_ERROR, fileName, message);
  throw CDependencyException(BTR_PROCESSING_ERROR, buildtrack::IDS_PROCESSING_ERROR, message);
}
