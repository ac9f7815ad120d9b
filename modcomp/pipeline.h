// The compile pipeline: the names of the compile, its stages in order and its output files.
#pragma once
#include <string>
#include <string_view>

#include "modcomp/search_paths.h"

/// Names of the current compile.
struct SourceNames {
  char modelPath[kMaxPath]; // the model file path as given
  char baseName[kMaxPath];  // after the last '/', without the extension
  char extension[kMaxPath]; // from the base name's last '.', dot included
  bool plainC;              // extension .c in any case: no interface files
  char asmLabel[kMaxPath];  // assembler label made from the base name
};

/// Output files of a compile. Keep them together: the abort path discards them all.
struct OutputFiles {
  OutputFile bif; // .bif
  OutputFile bf2; // .bf2
  OutputFile kxt; // .kxt
  OutputFile ns;  // .ns assembly
  OutputFile dbg; // .dbg
  OutputFile dep; // .dep listing
};

/// The path of an output: the output stem (or, for an intermediate file with option imfolder,
/// "IM/" and the base name) followed by the extension; "" when it does not fit kMaxPath.
const char* OutputPath(const char* extension, bool intermediate = true);
/// OutputPath, after making the folder "IM" when the file goes there.
const char* PreparedOutputPath(const char* extension, bool intermediate = true);
/// Opens one output of the compile by its extension; false (errno tells why) when it cannot.
bool CreateCompileOutput(OutputFile* slot, const char* extension, bool intermediate = true);
/// Opens one output of the compile by its extension; a failure is message 238 at level 4.
void OpenCompileOutput(OutputFile* slot, const char* extension, bool intermediate = true);
/// Writes the whole text of an output, built in memory, to its open file at once, unless the
/// worst level has reached 4; a failed write is message 238 at level 5. Nothing else may have
/// been written to the file.
void WriteOutputText(OutputFile* slot, std::string_view text);
/// Option regression: the outputs' headers show fixed texts, so that outputs compare.
bool Regression();
/// Runs the pipeline on one model file; the worst level afterwards is the result.
void CompileSource(const char* path);
/// Releases what the compile left; its layer memory goes with the sweep (MemFreeAll) that
/// follows.
void FreeCompileState();
