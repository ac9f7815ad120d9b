// The token stream of a model file as text, one token a line: token code, text, file, line and
// column, separated by tabs. Shared by the token dump program and the lexer's tests.
#pragma once
#include <stdio.h>

#include <string>

#include "modcomp/lex/tokens.h"
#include "modcomp/state.h"

namespace modcomp_tools {

/// The token text with every byte outside the printable range escaped (\n, \t, \\, \xNN).
inline std::string EscapedTokenText(const char* text, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

/// The base name of the file a position names, or "-".
inline const char* PositionFileName(const SourcePosition& p) {
  for (const FileRecord* r = gState.input.files; r; r = r->next)
    if (r->index == p.file)
      return r->baseName;
  return "-";
}

/// The current token as one line of the stream (without its line end).
inline std::string TokenLine() {
  const LexerState& lx = gState.lexer;
  std::string line = std::to_string(lx.token) + "\t" + EscapedTokenText(lx.text, lx.length) + "\t" +
                     PositionFileName(lx.position) + "\t" + std::to_string(lx.position.line) +
                     "\t" + std::to_string(lx.position.column);
  if (lx.token == TK_CONSTANT)
    line += "\t=" + std::to_string(lx.value);
  return line;
}

/// Reads the model file to its end as the parse does (the first scope open, the system headers
/// first) and calls `each` after every token, which stands in the lexer's state. Runs inside the
/// abort guard of the caller.
template <typename Each> void ReadTokens(const char* modelPath, Each each) {
  OpenFileScope();
  StartInput(modelPath);
  for (;;) {
    int code = NextToken();
    if (code == TK_EOF)
      break;
    each();
  }
  PopAllInputs();
}

/// As ReadTokens, giving each token to `line` as a line of the stream.
template <typename Sink> void ReadTokenStream(const char* modelPath, Sink line) {
  ReadTokens(modelPath, [&] { line(TokenLine()); });
}

} // namespace modcomp_tools
