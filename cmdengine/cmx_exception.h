// CCmxException: the protocol's exception, with a protocol result code as its error code.
#pragma once
#include <string>

#include "cmdengine/vyn_exception.h"

class CCmxException : public CVynException {
public:
  /// Names a text of the string table, so that an id never reads as a code.
  struct StringId {
    unsigned id;
  };

  CCmxException();
  /// The text with this id from the constructing deliverable's string table, formatted.
  explicit CCmxException(StringId stringId, ...);
  explicit CCmxException(const std::string& message);
  CCmxException(const std::string& message, int32_t code);
  /// As the string-id form, with a code.
  CCmxException(int32_t code, StringId stringId, ...);
  /// The format applied to the arguments, with a code.
  CCmxException(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

  /// The short text of a protocol result code.
  static const char* GetCodeText(int32_t code);
  /// "message (code text) [CMX#code]", or "message [CMX]" when the code is 0.
  std::string GetText() const override;
};
