// Pragmas and the predefined macros.
#pragma once

constexpr int kMaxLibraries = 18; // library names kept from pragma library

/// Pragma switches; the pragma handlers fill them in.
struct PragmaState {
  char* libraries[kMaxLibraries]; // names given by pragma library (layer memory)
  int libraryCount;               // names kept
};

/// Defines the predefined macros of the compiler.
void DefinePredefinedMacros();
/// Frees the library names of pragma library and resets their count.
void FreeLibraryNames();
