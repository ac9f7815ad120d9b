// CKVPair, a switch or parameter of a dependency file: a key, a value and a flag carried along.
#pragma once
#include <string>

#include "buildtrack/dependency_tool.h"

class BUILDTRACK_API CKVPair : public CDependencyTool {
public:
  CKVPair() = default;
  // A number becomes its decimal text.
  CKVPair(const char* key, const char* value, bool ignore);
  CKVPair(const char* key, int value, bool ignore);
  CKVPair(int key, const char* value, bool ignore);
  CKVPair(int key, int value, bool ignore);
  /// Parses a "key=value" or "key:value" clause; a clause without separator, or with one first,
  /// raises CDependencyException (code 6).
  CKVPair(const std::string& clause, bool ignore);
  CKVPair(const CKVPair&) = default;
  CKVPair& operator=(const CKVPair&) = default;
  ~CKVPair() override;

  /// Store the text trimmed of blanks at both ends (a null text is empty).
  void SetKey(const char* key);
  void SetValue(const char* value);
  std::string GetKey() const { return m_key; }
  std::string GetValue() const { return m_value; }
  bool GetIgnoreFlag() const { return m_ignore; }

  /// Converts a text as strtol or strtoul do with base 0 (decimal, 0x hexadecimal, leading-0
  /// octal): true when at least one character was converted, whatever follows. The long forms
  /// store the result in every case, the int forms only on success (and only when it fits).
  static bool IsNumber(const std::string& text, long& out);
  static bool IsNumber(const std::string& text, unsigned long& out);
  static bool IsNumber(const std::string& text, int& out);
  static bool IsNumber(const std::string& text, unsigned int& out);

  /// Keys and values equal, with regard to case; the flag is not compared.
  friend bool operator==(const CKVPair& a, const CKVPair& b) {
    return a.m_key == b.m_key && a.m_value == b.m_value;
  }

private:
  std::string m_value;
  std::string m_key;
  bool m_ignore = false;
};
