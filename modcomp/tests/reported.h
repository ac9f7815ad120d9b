// The numbered messages and traps a test provoked, read back from the captured pieces.
#pragma once
#include <stdlib.h>
#include <string.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "modcomp/tests/capture.h"

namespace modcomp_test {

/// A message as the test sees it: its number (the trap number for traps) and its kind word.
struct Reported {
  int number;
  char word; // 'E' error, 'W' warning, 'F' FYI, 'T' trap
  bool operator==(const Reported&) const = default;
};

inline void PrintTo(const Reported& m, std::ostream* out) {
  *out << m.word << m.number;
}

using Messages = std::vector<Reported>;

/// The messages captured so far, in order.
inline std::vector<Reported> ReportedMessages() {
  std::vector<Reported> seen;
  char word = '?';
  for (const auto& piece : CapturedPieces()) {
    const std::string& text = piece.second;
    if (text.rfind("Error:", 0) == 0)
      word = 'E';
    else if (text.rfind("Warning:", 0) == 0)
      word = 'W';
    else if (text.rfind("FYI:", 0) == 0)
      word = 'F';
    if (size_t at = text.find("***TRAP "); at != std::string::npos)
      seen.push_back({atoi(text.c_str() + at + 8), 'T'});
    else if (size_t tag = text.find("[MDC#"); tag != std::string::npos)
      seen.push_back({atoi(text.c_str() + tag + 5), word});
  }
  return seen;
}

/// The syntax errors among them (20, 21, 301, 302) and the traps: what the parse itself reports.
inline std::vector<Reported> SyntaxMessages() {
  std::vector<Reported> syntax;
  for (const Reported& m : ReportedMessages())
    if (m.word == 'T' || m.number == 20 || m.number == 21 || m.number == 301 || m.number == 302)
      syntax.push_back(m);
  return syntax;
}

inline std::string Describe(const std::vector<Reported>& messages) {
  std::string text;
  for (const Reported& m : messages)
    text += std::string(1, m.word) + std::to_string(m.number) + " ";
  return text;
}

} // namespace modcomp_test
