// CCodeGenerator, the abstract generator of one host language's source files from a finished
// build; GenerationContext, what a pipeline hands it; and CCodeGenerators, the library's
// registry of its generators.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/common/counted_list.h"
#include "builder/common/string_enum.h"

class CBuilderConsole;
class CFileAccessPrefs;
class CKxt;
class CPreferences;
class CSymbolTable;
class CTarget;
class CXifFile;

/// The results of a build that a generator needs; every pointer is borrowed for the call.
struct GenerationContext {
  int version = 1;                        // no generator reads it
  CBuilderConsole* console = nullptr;     // where the generator reports
  CPreferences* preferences = nullptr;    // the project's settings
  CXifFile* interfaceModel = nullptr;     // the device's external interface
  CKxt* typeInfo = nullptr;               // the compiler's interface table
  CSymbolTable* symbols = nullptr;        // the micro server's symbols; null for Tarvo builds
  CFileAccessPrefs* fileAccess = nullptr; // how configuration-property files are reached
  CTarget* target = nullptr;              // the selected framework
};

class CCodeGenerator {
public:
  explicit CCodeGenerator(const char* name);
  /// Copies the name, the pointers and the flags; the parameter list starts empty.
  CCodeGenerator(const CCodeGenerator& other);
  CCodeGenerator& operator=(const CCodeGenerator&) = delete;
  virtual ~CCodeGenerator();

  /// Generates every file of the build; true on success.
  virtual bool Generate(GenerationContext* context) = 0;
  /// The names of the files a build for the target outputs.
  virtual CStringEnum GetGeneratedFiles(CTarget& target) = 0;

  const char* GetName() const { return name.c_str(); }
  void SetExplicitAddressing(bool on) { explicitAddressing = on; }
  void SetApplicationMessages(bool on) { applicationMessages = on; }
  /// Replaces the communication parameters by a copy of the list.
  void SetCommParameters(const ByteList& parameters) { commParameters = parameters; }
  /// Copies the 16 parameter bytes out; a list of another length raises code 37 (string 70)
  /// and writes nothing.
  void GetCommParameters(uint8_t parameters[16]) const;
  /// The eight bytes of the interface model's program-ID text (hexadecimal numbers between
  /// "-", ":" and "."); other than eight raises code 36 (string 69).
  void GetProgramId(uint8_t programId[8]) const;
  /// The size in bytes of a 4-bit buffer-size code; another value raises code 5 (string 171).
  static int DecodeBufferSize(int code);

protected:
  /// The eight bytes of a program-ID text split at any of `separators`: each token that is a
  /// whole hexadecimal number gives its low 8 bits, others are skipped; a ninth number, or
  /// fewer than eight, raises code 36 (string 69) with the text.
  static void ParseProgramId(const std::string& text, const char* separators, uint8_t programId[8]);

  std::string name;
  ByteList commParameters;            // the transceiver's parameter bytes; 16 when valid
  CBuilderConsole* console = nullptr; // set by Generate from the context
  CPreferences* preferences = nullptr;
  CXifFile* interfaceModel = nullptr;
  CKxt* typeInfo = nullptr;
  CTarget* target = nullptr;
  bool explicitAddressing = false;  // the build's decision
  bool applicationMessages = false; // the build's decision
};

/// The generators of the library, owned, in the order of registration.
class CCodeGenerators {
public:
  /// Holds this library's one generator, the ANSI C generator.
  CCodeGenerators();
  CCodeGenerators(const CCodeGenerators&) = delete;
  CCodeGenerators& operator=(const CCodeGenerators&) = delete;
  virtual ~CCodeGenerators();

  /// Takes ownership.
  bool Add(CCodeGenerator* generator);
  int GetCount() const { return static_cast<int>(generators.size()); }
  /// Null for an index outside the registry.
  CCodeGenerator* GetAt(int index) const;
  /// The first generator of that name, ignoring case; null when none.
  CCodeGenerator* Find(const char* name) const;

private:
  std::vector<std::unique_ptr<CCodeGenerator>> generators;
};
