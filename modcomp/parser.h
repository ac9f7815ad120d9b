// The LR parser: drives the lexer and the semantic actions over one model file.
#pragma once

/// Parser state; the parser fills it in.
struct ParserState {
  bool ignoredConstruct; // a construct the interface modes drop was met (also set by pragmas)
};

/// Parses the model file, which it pushes as the first input.
void Parse(const char* modelPath);
