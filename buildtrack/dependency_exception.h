// CDependencyException, the exception of the dependency-file library, with its codes.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "buildtrack/api.h"
#include "cmdengine/vyn_exception.h"

/// What went wrong; the exception's code and, at the function interface, a result.
enum BuildtrackCode : int32_t {
  BTR_FILE_ERROR = 1,          // a file error other than the end of the file
  BTR_PROCESSING_ERROR = 2,    // any other exception caught inside the library
  BTR_NO_DETAILS = 3,          // as 2, but the caught exception gave no message
  BTR_MALFORMED_RECORD = 4,    // a malformed record, or the file ended inside one
  BTR_FILE_NOT_REFERENCED = 5, // a file that cannot be opened to make its record
  BTR_MISSING_SEPARATOR = 6,   // a clause without '=' or ':'
  BTR_BAD_INDEX = 7,           // an index outside a list of the document
  BTR_BAD_KEY = 8,             // a key that the file could not hold, so the reader not read back
};

class BUILDTRACK_API CDependencyException : public CVynException {
public:
  CDependencyException();
  /// The message is the library's string with that id, formatted with the further arguments.
  CDependencyException(BuildtrackCode code, unsigned stringId, ...);
  /// The same, followed by the system's text for the error in parentheses.
  CDependencyException(uint32_t error, BuildtrackCode code, unsigned stringId, ...);
  CDependencyException(BuildtrackCode code, std::string text);
  ~CDependencyException() override;

  bool GetErrorMessage(char* buffer, unsigned size, unsigned* helpContext = nullptr) override;

protected:
  /// The system's one-line text for an error; empty when it has none.
  static std::string ReportSystemError(uint32_t error);

private:
  void LoadMessage(BuildtrackCode code, unsigned stringId, va_list args);
};
