// The preprocessor: directives, macros and conditional compilation, woven into the lexer.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "modcomp/diagnostics.h"

struct MacroSegment;

constexpr int kMaxConditionalDepth = 32;      // nested #ifdef/#ifndef
constexpr int kMaxMacroParameters = 16;       // parameters of a function-like macro
constexpr int kMaxMacroText = 1023;           // a macro name, argument or body piece
constexpr int kMaxMacroNesting = 1024;        // expansions read inside one another
constexpr size_t kMaxExpansionText = 1 << 20; // text that one macro use in a file may produce

/// Preprocessor state; the preprocessor fills it in.
struct PreprocessorState {
  int conditionalDepth;                    // open conditionals, 0 to 32
  bool elseSeen[kMaxConditionalDepth + 1]; // per level 1 to 32: its #else was seen
  int skipLevel;                           // 0 reading; else the level whose condition is false
  SourcePosition outermostConditional;     // where the outermost open conditional began
  bool includePending;                     // an #include waits for the next line
  char includeName[kMaxMacroText + 2];     // its name
  int includeSearchType;                   // 2 for "...", 3 for <...>
  SourcePosition includePosition;          // the #include directive's position
  bool tokenHeld;                          // the directive's current token is not yet used
  bool collectingArguments;                // a macro call's arguments are being read
  size_t expansionText;                    // text the macro use being read has produced
};

/// Runs the directive after '#' at the start of a line; the class that ended the line.
int ProcessDirective();
/// #define: reads the name, the parameters and the body and declares the macro.
void DefineMacro(bool* error);
/// #undef of the name just read.
void UndefMacro(bool* error);
/// True when the name exists and its namespace kind is macro; its id to `nameId`.
bool IsMacro(const char* text, uint16_t* nameId);
/// Replaces the identifier just scanned, the name `id` whose kind is macro, by its expansion;
/// false when it is no macro call.
bool ExpandMacro(uint16_t id);
/// The name of an #include in raw-string mode; false after message 18.
bool ReadIncludeName(bool* error);
/// Pushes the pending include (at the start of the next line).
void PushInclude();
/// Defines a name given by option define (and the predefined macros): a macro without
/// parameters whose body is a blank; false when the name cannot be declared.
bool DefineOption(const char* name);

/// The next token of a directive line (the held one first).
int DirectiveToken();
/// Keeps the current token for the next DirectiveToken.
void HoldDirectiveToken();
