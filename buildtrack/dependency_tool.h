// CDependencyTool, the base of the library's classes: the line tests of the file format and
// the exception funnel through which every read and write passes.
#pragma once
#include <string>

#include "buildtrack/api.h"
#include "buildtrack/archive.h"

class BUILDTRACK_API CDependencyTool {
public:
  CDependencyTool() = default;
  // The base holds nothing, so copying it does nothing.
  CDependencyTool(const CDependencyTool&) {}
  CDependencyTool& operator=(const CDependencyTool&) { return *this; }
  virtual ~CDependencyTool();

protected:
  /// An empty line (when emptyIsComment is set) or one whose first non-blank character is '#'
  /// or ';'.
  static bool IsComment(const std::string& line, bool emptyIsComment);
  /// A "[name]" line: trims the line's leading blanks in place and gives the trimmed name
  /// between the brackets; text after the closing bracket is ignored. False for comments and
  /// for an empty name.
  static bool IsSectionHead(std::string& line, std::string& name);
  /// Writes the formatted text to the archive as it stands; a failed write goes to Handle.
  static void Printf(buildtrack::CArchive& archive, const char* format, ...)
      __attribute__((format(printf, 2, 3)));

  /// The exception funnel: true for an end of file, which ends an operation normally; every
  /// other exception is raised again as a CDependencyException.
  static bool Handle(buildtrack::CArchiveException& e);
  static bool Handle(buildtrack::CFileException& e);
  static bool Handle(CException& e);

  /// Runs an operation inside the funnel; true when an end of file ended it early.
  template <class Operation> static bool Funnelled(Operation&& operation) {
    try {
      operation();
      return false;
    } catch (buildtrack::CArchiveException& e) {
      return Handle(e);
    } catch (buildtrack::CFileException& e) {
      return Handle(e);
    } catch (CException& e) {
      return Handle(e);
    }
  }

private:
  [[noreturn]] static void Rethrow(CException& caught, const char* fileName);
};
