// A message callback for the tests that keeps every piece it receives.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace modcomp_test {

using Pieces = std::vector<std::pair<int, std::string>>;

inline Pieces& CapturedPieces() {
  static Pieces pieces;
  return pieces;
}

inline void Capture(int level, const char* text) {
  CapturedPieces().emplace_back(level, text);
}

/// The pieces joined into text, each line of it as the console would show it.
inline std::string CapturedText() {
  std::string text;
  for (const auto& piece : CapturedPieces())
    text += piece.second;
  return text;
}

/// The installation root of the build tree.
inline const char* BuildRoot() {
  return NEXORA_BUILD_DIR "/share/nexora";
}

} // namespace modcomp_test
