// Pragmas and the predefined macros.
#pragma once
#include <stdint.h>

constexpr int kMaxLibraries = 18; // library names kept from pragma library
constexpr int kPragmaCount = 76;  // entries of the pragma table
constexpr int kCodegenKeywordCount = 19;

/// Mode masks of the pragma and codegen tables.
constexpr uint32_t kModesN = 0x1;     // chip mode N only
constexpr uint32_t kModesNE = 0x5;    // N and E
constexpr uint32_t kModesNEL = 0xD;   // N, E and L
constexpr uint32_t kModesNSEF = 0x17; // N, E and both interface modes
constexpr uint32_t kModesAll = 0xFF;  // every mode

/// One entry of the pragma table.
struct PragmaEntry {
  uint32_t modes;   // the modes it is valid in
  const char* name; // as written after #pragma
};
extern const PragmaEntry kPragmaTable[kPragmaCount];

/// One keyword of pragma codegen; its switch word is kCodegenWords[index].
struct CodegenKeyword {
  uint32_t modes;
  const char* keyword;
};
extern const CodegenKeyword kCodegenKeywords[kCodegenKeywordCount];

/// A file named by pragma include_assembly_file, for the assembly output.
struct AssemblyInclude {
  AssemblyInclude* next;
  char* path; // the full path found
};

/// Pragma switches; the pragma handlers fill them in.
struct PragmaState {
  char* libraries[kMaxLibraries]; // names given by pragma library (layer memory)
  int libraryCount;               // names kept
  bool given[kPragmaCount];       // the pragma was given (the "once" pragmas)
  bool domainsGiven;              // one_domain or num_domain_entries was given
  uint16_t netvarCount;           // pragma set_netvar_count
  bool servicePinPullupOff;       // pragma disable_servpin_pullup
  bool ioPullupsOn;               // pragma enable_io_pullups
  uint32_t debugSwitchesOn;       // bit n: debug switch n applied by pragma debug
  AssemblyInclude* assemblyFiles; // pragma include_assembly_file, in order
  AssemblyInclude* lastAssemblyFile;
};

/// Runs the pragma of a directive line; `skipRest` tells that the rest of the line is to be
/// skipped without message 19. The class that ended the line.
int ProcessPragma(bool* skipRest);
/// Defines the predefined macros of the compiler.
void DefinePredefinedMacros();
/// True when the texts are equal once every white space character is ignored.
bool EqualIgnoringSpace(const char* a, const char* b);
/// Frees the library names of pragma library and the assembly files, and resets their count.
void FreeLibraryNames();

/// The feature identifier that pragma feature accepts.
extern const char* const kFeatureIdentifier;
