// The preprocessor: directives, macros and conditional compilation, woven into the lexer.
#pragma once

/// Preprocessor state; the preprocessor fills it in.
struct PreprocessorState {
  int conditionalDepth; // open conditionals
};

/// Defines a name given by option define; false when the name is already declared.
bool DefineOption(const char* name);
