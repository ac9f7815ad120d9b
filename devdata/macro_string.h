// Texts with character navigation (CMBString) and texts holding path macros written between
// dollar signs, expanded against one process-wide table (CMacroString).
#pragma once
#include <string>
#include <vector>

#include "devdata/api.h"

/// A text with character-wise navigation and cutting. Texts are UTF-8 bytes handled by
/// single-byte rules: every byte is one character.
class DEVDATA_API CMBString : public std::string {
public:
  CMBString() = default;
  CMBString(const std::string& text) : std::string(text) {}
  CMBString(const char* text) : std::string(text ? text : "") {}
  CMBString(const CMBString& other) = default;
  virtual ~CMBString();
  CMBString& operator=(const CMBString& other);
  CMBString& operator=(const std::string& text);
  CMBString& operator=(const char* text);

  const char* GetCharNext(const char* p) const;
  const char* GetCharPrev(const char* start, const char* p) const;
  const char* GetCharFirst() const { return c_str(); }
  const char* GetCharLast() const;
  const char* GetCharAt(int n) const;
  int GetCharLength() const { return static_cast<int>(size()); }
  std::string LeftChar(int n) const;
  std::string MidChar(int n) const;
  std::string Left(int n) const;
  std::string Right(int n) const;
  std::string Mid(int start) const;
  std::string Mid(int start, int count) const;
};

/// A text whose "$NAME$" references expand against the macro table.
class DEVDATA_API CMacroString : public CMBString {
public:
  /// One entry of the table: the name (upper case, with its dollar signs) and the value.
  class DEVDATA_API CMacro {
  public:
    CMacro(std::string name, std::string value);
    CMacro(const CMacro&) = default;
    CMacro& operator=(const CMacro&) = default;
    virtual ~CMacro();
    std::string m_name;
    std::string m_value;
  };

  /// The process-wide table, in insertion order; filled by the first CMacroString made by the
  /// default constructor or from a C string. Reached through a function: an exported data
  /// member would be copied into a program that uses it, apart from the library's own.
  static std::vector<CMacro>& oMacros();

  CMacroString();
  CMacroString(const char* text);
  CMacroString(const std::string& text);
  CMacroString(const CMacroString& other) : CMBString(other) {}
  CMacroString& operator=(const CMacroString& other);
  ~CMacroString() override;

  /// Adds an entry; an entry of the same name (in any case) is removed first, so the new one
  /// stands at the end.
  static bool AddMacro(const char* name, const char* value);
  static int GetMacroCount();

  /// Expands the references of the text into `out`. False when a reference names no macro (the
  /// environment variable of that name stands in when set, and expansion stops there) or when a
  /// macro refers back to itself.
  bool Explode(std::string& out, int depth = 10) const;

protected:
  virtual void SetupDefaultMacros();
  /// Throw std::invalid_argument for an index outside the table.
  static std::string GetMacroName(int index);
  static std::string GetMacroValue(int index);
  static int FindMacro(const char* name);
  bool GetValue(const char* name, std::string& out, int depth) const;
  /// The installation root: the registry's "Nexora Path", else the build's default root.
  static std::string GetNexoraFolder();

private:
  void FillTableOnce();
};
