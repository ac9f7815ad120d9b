// CVynException: the base of the system's exceptions, with a message, the origin that raised it
// and a numeric code, rendered as one line.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/exception.h"

class CVynException : public CException {
public:
  /// Origin codes of the components that raise exceptions (index into the tag table).
  enum : int { kOriginDXV = 3, kOriginMDC = 8, kOriginCMX = 13, kOriginBTR = 16, kOriginBVK = 18 };

  explicit CVynException(int origin);
  ~CVynException() override;

  /// The bracketed tag of an origin; OXQ for any code outside the table.
  static const char* GetOriginName(unsigned origin);

  /// "message [TAG#code]", or "message [TAG]" when the code is 0.
  virtual std::string GetText() const;
  virtual int GetOrigin() const { return origin_; }
  virtual int32_t GetCode() const { return code_; }
  const std::string& GetMessage() const { return message_; }

protected:
  /// Loads the text with this id from the current module's string table, formats the
  /// arguments with it and stores it with the code; the origin stays.
  void SetMessage(int32_t code, unsigned stringId, ...);
  void SetMessageV(int32_t code, unsigned stringId, va_list args);
  void SetMessageText(std::string message) { message_ = std::move(message); }
  void SetCode(int32_t code) { code_ = code; }
  std::string Describe() const override { return GetText(); }

private:
  std::string message_ = "uninitialized";
  int origin_;
  int32_t code_ = 0;
};
