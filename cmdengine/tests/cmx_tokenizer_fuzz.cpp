// Fuzz target of the command-language tokenizer: the first byte chooses a command line (words
// split at NUL) or a command file (lines split at LF); every token is read and converted.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cmdengine/cmx_exception.h"
#include "cmdengine/detail/cmx_parser.h"

namespace {

void Drain(CParserInput& parser) {
  CToken token;
  int putBacks = 0;
  for (;;) {
    try {
      if (!parser.GetToken(token))
        return;
    } catch (CCmxException&) {
      continue; // a refused word is gone; the rest is read on
    }
    bool b = false;
    long n = 0;
    unsigned long h = 0;
    std::string s;
    token.GetBool(b);
    token.GetNumber(n);
    token.GetHex(h);
    token.GetText(s);
    if (token.kind == CToken::kShortOption && token.text.size() != 1)
      __builtin_trap();
    if (token.position <= 0)
      __builtin_trap();
    if (n % 7 == 3 && putBacks++ < 4)
      parser.PutBack(token); // read again with a new number
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0)
    return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::istringstream stream(text);
    CFileParser parser(
        [&stream](std::string& line) { return static_cast<bool>(std::getline(stream, line)); },
        "fuzz.cmx");
    Drain(parser);
    return 0;
  }
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\0') {
      words.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  std::vector<char*> argv;
  for (auto& w : words)
    argv.push_back(w.data());
  CCmdlineParser parser(static_cast<int>(argv.size()), argv.data());
  Drain(parser);
  return 0;
}
