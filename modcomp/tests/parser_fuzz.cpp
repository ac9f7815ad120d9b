// The parse loop under libFuzzer: any token stream, with traps tolerated so that a full value
// stack ends the parse and not the run, must parse without touching memory it does not own and
// without any other internal error.
// Each input byte is one token: code 2 + byte % 123 (the unused code 100 reads as ';'); byte /
// 123 picks which name, constant or literal a word, number or string token is, so that the
// semantic actions meet typed names (declared as the declarations would) and values of every
// size.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "modcomp/api.h"
#include "modcomp/lex/tokens.h"
#include "modcomp/sema/builtins.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/types.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"
#include "modcomp/tests/event_routines.h"

namespace {

const uint8_t* gData;
size_t gSize;
size_t gNext;

// What a word, number or string token is, by byte / 123 (0 to 2).
const char* const kNames[3] = {"c", "l", "p"};
const uint32_t kValues[3] = {1, 200, 300};
const char* const kTexts[3] = {"", "ab", "b"};

/// The value of a keyword or operator of the class, as the lexer gives it: the class's first,
/// second or third entry in the keyword table.
uint16_t KeywordValue(uint32_t tokenClass, int variant) {
  const KeywordEntry* found[3] = {};
  int count = 0;
  for (const KeywordEntry& k : kKeywordTable)
    if (k.tokenClass == tokenClass && count < 3)
      found[count++] = &k;
  return count ? found[variant % count]->value : kNoName;
}

void Start(const char*) {
  gNext = 0;
}

int Next(ParseSymbol* token, const char** text) {
  uint32_t code = TK_EOF;
  int variant = 0;
  if (gNext < gSize) {
    uint8_t byte = gData[gNext++];
    code = 2 + byte % 123;
    variant = byte / 123;
    if (code == 100)
      code = TK_SEMI;
  }
  SourcePosition at{1, static_cast<uint16_t>(gNext), 1};
  uint16_t name = kNoName;
  if (code == TK_IDENTIFIER)
    name = InternName(kNames[variant]);
  else if (code == TK_TYPENAME)
    name = InternName("T");
  else if (code >= TK_EQUALITY_OP)
    name = KeywordValue(code, variant);
  *token = ParseSymbol{code, at, nullptr, name};
  if (code == TK_CONSTANT)
    token->node = MakeIntConstant(&at, 0, kValues[variant]);
  else if (code == TK_STRING)
    token->node =
        MakeStringLiteral(&at, kTexts[variant], static_cast<uint16_t>(strlen(kTexts[variant])));
  *text = "token";
  return static_cast<int>(code);
}

const ParserTokenSource kSource = {Start, Next, nullptr};

/// Messages are dropped, except an internal error other than the full value stack (traps 50
/// and 51, which a long enough stream reaches): that is a finding.
void Watch(int, const char* text) {
  const char* trap = strstr(text, "***TRAP ");
  if (trap && strncmp(trap, "***TRAP 50*", 11) != 0 && strncmp(trap, "***TRAP 51*", 11) != 0)
    abort();
}

void Declare(const char* name, uint16_t symbolClass, TypeNode* type) {
  SymbolEntry* e = DeclareSymbol(nullptr, InternName(name), symbolClass);
  if (e)
    e->type = type;
}

/// The stages before the parse, and the names the tokens use.
void ParseTokens(void*) {
  OpenFileScope();
  CreateBasicTypes();
  InitMsgFields();
  Declare("c", SYM_VARIABLE, BasicType(PT_UCHAR));
  Declare("l", SYM_VARIABLE, BasicType(PT_SLONG));
  Declare("p", SYM_VARIABLE, MakePointerType(BasicType(PT_SLONG), 0));
  Declare("T", SYM_TYPEDEF, BasicType(PT_SSHORT));
  modcomp_test::DeclareEventRoutines();
  Parse("fuzz.kx");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (MdcInit(MODCOMP_FUZZ_ROOT, Watch) != 1)
    __builtin_trap();
  gState.session.options[OPT_TOLERATETRAPS] = 1;
  SetParserTokenSource(&kSource);
  gData = data;
  gSize = size;
  AbortGuard(ParseTokens, nullptr);
  SetParserTokenSource(nullptr);
  ResetCompilerState();
  return 0;
}
