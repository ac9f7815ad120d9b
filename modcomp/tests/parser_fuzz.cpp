// The parse loop under libFuzzer: any token stream, with traps tolerated so that a full value
// stack ends the parse and not the run, must parse without touching memory it does not own.
// Each input byte is one token: code 2 + byte % 123 (the unused code 100 reads as ';').
#include <stddef.h>
#include <stdint.h>

#include "modcomp/api.h"
#include "modcomp/state.h"
#include "modcomp/lex/tokens.h"

namespace {

const uint8_t* gData;
size_t gSize;
size_t gNext;

void Start(const char*) {
  gNext = 0;
}

int Next(ParseSymbol* token, const char** text) {
  uint32_t code = TK_EOF;
  if (gNext < gSize) {
    code = 2 + gData[gNext++] % 123;
    if (code == 100)
      code = TK_SEMI;
  }
  uint16_t name = kNoName;
  if (code == TK_IDENTIFIER || code == TK_TYPENAME)
    name = InternName(code == TK_TYPENAME ? "T" : "x");
  *token = ParseSymbol{code, {1, static_cast<uint16_t>(gNext), 1}, nullptr, name};
  *text = "token";
  return static_cast<int>(code);
}

const ParserTokenSource kSource = {Start, Next, nullptr};

void Quiet(int, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (MdcInit(MODCOMP_FUZZ_ROOT, Quiet) != 1)
    __builtin_trap();
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  SetParserTokenSource(&kSource);
  gData = data;
  gSize = size;
  AbortGuard([](void*) { Parse("fuzz.kx"); }, nullptr);
  SetParserTokenSource(nullptr);
  ResetCompilerState();
  return 0;
}
