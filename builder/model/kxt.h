// CKxt: the builder's model of the compiler's interface table file.
#pragma once
#include <string>

class CKxt {
public:
  /// Service type of a network variable.
  enum TServiceType { serviceAcknowledged = 0, serviceRepeated = 1, serviceUnacknowledged = 2 };

  // Token parsers of the reader. A record token is "key:value" or the bare value; each parser
  // stores into its output only on success.
  /// The whole text as a number of that base (strtol); false for an empty text or any rest.
  static bool ParseInt(const char* text, int& out, int base);
  static bool ParseUnsigned(const char* text, unsigned& out, int base);
  /// "1", "true", "yes" and "0", "false", "no" in any case.
  static bool ParseBool(const char* text, bool& out);
  /// The value after "key:" when the token carries that key, else the whole token as the bare
  /// value.
  static bool GetIntToken(const std::string& token, const char* key, int& out, int base);
  static bool GetUnsignedToken(const std::string& token, const char* key, unsigned& out, int base);
  static bool GetBoolToken(const std::string& token, const char* key, bool& out);
  /// The text after "key:", or the whole token; always true.
  static bool GetTextToken(const std::string& token, const char* key, std::string& out);
};
