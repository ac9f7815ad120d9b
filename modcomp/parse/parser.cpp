// The LR parser: the table-driven parse loop, the value stack and the error protocol. The
// tables are generated at build time from parse/model.y; the semantic actions are in
// actions.cpp.
#include "modcomp/parse/parser.h"

#include "modcomp/lex/tokens.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/state.h"

namespace {

#include "modcomp/parse/parse_tables.inc"

constexpr uint16_t kPassAction = 8;                // the action that hands the first value on
constexpr uint16_t kTrapStackFull = 50;            // Shift found the value stack full
constexpr uint16_t kTrapStackFullShiftReduce = 51; // ShiftReduce found it full

/// The lexer's current token as a parse symbol. A word carries its name id or its keyword's
/// value; a constant or a string literal carries its node, made while the lexer still holds
/// its value.
int NextLexerToken(ParseSymbol* token, const char** text) {
  int code = NextToken();
  const LexerState& lex = gState.lexer;
  bool word = code >= TK_IDENTIFIER && code <= TK_LAST_TERMINAL;
  *token = ParseSymbol{static_cast<uint32_t>(code), lex.position, nullptr,
                       word ? static_cast<uint16_t>(lex.value) : kNoName};
  if (gState.diag.worstLevel < MSG_ERROR3) {
    if (code == TK_CONSTANT)
      token->node = MakeIntConstant(&lex.position, lex.constantFlags, lex.value);
    else if (code == TK_STRING)
      token->node = MakeStringLiteral(&lex.position, lex.text, static_cast<uint16_t>(lex.length));
  }
  *text = lex.text;
  return code;
}

const ParserTokenSource kLexerSource = {StartInput, NextLexerToken, nullptr};
const ParserTokenSource* gSource = &kLexerSource;

bool IsKeyword(uint32_t symbol) {
  return symbol >= TK_DIRECTION && symbol <= TK_LAST_TERMINAL;
}

/// Stores a value with its state in a stack entry, field by field. The value's fields were
/// mostly just stored one by one (by the lexer or an action), and a copy in wider pieces, or
/// through a whole entry built beside it, would wait for each of those stores to reach the
/// cache.
inline void StoreEntry(ParseStackEntry& entry, const ParseSymbol& value, uint16_t state) {
  entry.value.symbol = value.symbol;
  entry.value.position = value.position;
  entry.value.node = value.node;
  entry.value.nameId = value.nameId;
  entry.state = state;
}

/// Stores the symbol with the current state on the stack. A full stack ends the parse with
/// `trap`, whether or not traps are tolerated: nothing is ever written past it. The rest of
/// the model is then left unparsed, so a tolerated trap is an error here, not a warning.
bool Push(const ParseSymbol& symbol, uint16_t trap) {
  ParserState& p = gState.parser;
  if (p.depth >= kParseStackSize) {
    p.overflowed = true;
    ParseStackEntry entry{symbol, p.state};
    ReleaseValues(&entry, 1);
    ReportTrap(trap, MSG_ERROR3);
    return false;
  }
  StoreEntry(p.stack[p.depth++], symbol, p.state);
  return true;
}

/// A rule of one symbol whose action hands that value through unchanged, while actions run (at
/// a worst level of 3 the values are released instead). Most reductions of a parse are these:
/// the chains of the expression levels.
bool PassesThrough(uint16_t rule) {
  return kParseRules[rule].length == 1 && kParseRules[rule].action == kPassAction &&
         gState.diag.worstLevel < MSG_ERROR3;
}

constexpr uint16_t kLookAgain = 0xFFFF; // PassThrough: the state changed otherwise, look again

static_assert(kStateCount <= 1024 && kRuleCount <= 512 && kDefaultSymbol < 512,
              "a pass chain's key holds its state, rule and lookahead");

/// Follows the pass-through reductions from `rule` on the value above `below` before
/// `lookahead`: the left-hand symbol the value ends as and the state reached with the
/// lookahead's action there, or kPassChainStep when the last goto must be taken as after
/// Reduce. Each rule reduced is told to the token source.
PassChainEntry FollowPassChain(uint16_t below, uint16_t rule, uint32_t lookahead) {
  void (*const reduced)(uint16_t) = gSource->reduced;
  for (;;) {
    if (reduced)
      reduced(rule);
    uint16_t symbol = static_cast<uint16_t>(kParseRules[rule].lhs);
    uint16_t go = ParseActionOf(below, symbol);
    if (go > 2 * kRuleCount) { // a plain goto: the entry keeps its place and its state
      uint16_t state = static_cast<uint16_t>(go - 2 * kRuleCount - 1);
      uint16_t next = ParseActionOf(state, lookahead);
      if (next >= 1 && next <= kRuleCount && PassesThrough(static_cast<uint16_t>(next - 1))) {
        rule = static_cast<uint16_t>(next - 1);
        continue;
      }
      return PassChainEntry{0, symbol, state, next};
    }
    if (go > kRuleCount && PassesThrough(static_cast<uint16_t>(go - kRuleCount - 1))) {
      rule = static_cast<uint16_t>(go - kRuleCount - 1);
      continue;
    }
    return PassChainEntry{0, symbol, kPassChainStep, 0};
  }
}

/// Reduces by a pass-through rule in place: the value on top becomes the left-hand symbol's,
/// with its node, name and position, and the goto is taken, as Reduce and its action would
/// leave them, without moving the value off the stack and back. Reductions by further
/// pass-through rules that follow (before `lookahead`, or as the goto's shift and reduce) go
/// on in the same way; they all reduce the same top, so the state below it stays. Most
/// reductions of a parse are these runs, the chains of the expression levels, and the same
/// runs come again and again: each is followed once and then remembered (unless the token
/// source is told of every rule). Returns the action for `lookahead` in the state reached, or
/// kLookAgain.
uint16_t PassThrough(uint16_t rule, uint32_t lookahead) {
  ParserState& p = gState.parser;
  ParseStackEntry& top = p.stack[p.depth - 1];
  const uint16_t below = top.state;
  PassChainEntry chain;
  if (gSource->reduced) {
    chain = FollowPassChain(below, rule, lookahead);
  } else {
    uint32_t key = kPassChainUsed | below | uint32_t{rule} << 10 | lookahead << 19;
    PassChainEntry& slot = p.chains[(key * 0x9E3779B1u) >> (32 - kPassChainBits)];
    if (slot.key != key) {
      slot = FollowPassChain(below, rule, lookahead);
      slot.key = key;
    }
    chain = slot;
  }
  top.value.symbol = chain.symbol;
  if (chain.state != kPassChainStep) {
    p.state = chain.state;
    return chain.next;
  }
  // Any other goto is taken as after Reduce.
  p.state = below;
  ParseSymbol value = top.value;
  --p.depth;
  ParseStep(value);
  return kLookAgain;
}

} // namespace

const ParserTokenSource* LexerTokenSource() {
  return &kLexerSource;
}

void SetParserTokenSource(const ParserTokenSource* source) {
  gSource = source ? source : &kLexerSource;
}

uint16_t ParseRuleCount() {
  return kRuleCount;
}

uint16_t ParseRuleLength(uint16_t rule) {
  return rule < kRuleCount ? kParseRules[rule].length : 0;
}

uint16_t ParseStateCount() {
  return kStateCount;
}

uint16_t ParseActionOf(uint16_t state, uint32_t symbol) {
  // Every symbol up to the default one indexes inside the table, whatever the state's base.
  if (symbol < kDefaultSymbol) {
    const IndexedParseAction& entry = kIndexedActions[kRowBase[state] + symbol];
    if (entry.state == state)
      return entry.action;
  }
  return kRowDefault[state];
}

void Reduce(uint16_t rule) {
  ParserState& p = gState.parser;
  for (;;) {
    const ParseRule& r = kParseRules[rule];
    p.depth -= r.length;
    ParseStackEntry* rhs = &p.stack[p.depth];
    p.state = rhs[0].state;
    ParseSymbol result{r.lhs, rhs[0].value.position, nullptr, kNoName};
    if (gSource->reduced)
      gSource->reduced(rule);
    if (gState.diag.worstLevel < MSG_ERROR3)
      RunAction(r.action, rhs, r.length, &result);
    else
      ReleaseValues(rhs, r.length);
    if (rule == 0) {
      StoreEntry(p.stack[p.depth++], result, p.state);
      p.accepted = true;
      return;
    }
    // The goto is almost always a plain one, or a shift and reduce by a rule that builds
    // something: with room on the stack both are taken here, as ParseStep would take them,
    // without a step of their own.
    uint16_t go = ParseActionOf(p.state, result.symbol);
    bool built = false; // a shift and reduce by a building rule follows
    while (p.depth < kParseStackSize) {
      if (go > 2 * kRuleCount) {
        StoreEntry(p.stack[p.depth++], result, p.state);
        p.state = static_cast<uint16_t>(go - 2 * kRuleCount - 1);
        return;
      }
      if (go <= kRuleCount)
        break;
      p.reportsAllowed = true;
      rule = static_cast<uint16_t>(go - kRuleCount - 1);
      if (!PassesThrough(rule)) {
        StoreEntry(p.stack[p.depth++], result, p.state);
        built = true;
        break;
      }
      // Shifted and reduced at once by a pass-through rule, the value goes on as the rule's
      // left-hand symbol.
      if (gSource->reduced)
        gSource->reduced(rule);
      result.symbol = kParseRules[rule].lhs;
      go = ParseActionOf(p.state, result.symbol);
    }
    if (built)
      continue;
    return ParseStep(result);
  }
}

void Parse(const char* modelPath) {
  ParserState& p = gState.parser;
  p.state = 0;
  p.depth = 0;
  p.accepted = false;
  p.reportsAllowed = true;
  p.retrying = false;
  p.overflowed = false;
  p.stack = static_cast<ParseStackEntry*>(MemAllocZero(kParseStackSize * sizeof(ParseStackEntry)));
  p.chains = static_cast<PassChainEntry*>(MemAllocZero(kPassChainEntries * sizeof(PassChainEntry)));
  gSource->start(modelPath);
  if (gState.diag.worstLevel <= MSG_WARNING) {
    // After the first level-3 error the rest of the input is still read, so that the lexer and
    // the preprocessor check it, but no longer parsed.
    for (;;) {
      ParseSymbol token;
      const char* text = "";
      int code = gSource->next(&token, &text);
      p.tokenText = text;
      if (gState.diag.worstLevel < MSG_ERROR3 && !p.overflowed)
        ParseStep(token);
      if (gState.diag.worstLevel >= MSG_SEVERE || p.accepted || code == TK_EOF)
        break;
    }
  }
  ReleaseValues(p.stack, p.depth);
  p.depth = 0;
  p.tokenText = nullptr;
  MemFreeT(&p.stack);
  MemFreeT(&p.chains);
}

void ParseStep(const ParseSymbol& symbol) {
  ParserState& p = gState.parser;
  const ParseSymbol* current = &symbol;
  ParseSymbol passed; // the symbol after a shift and reduce by a pass-through rule
  uint16_t action = ParseActionOf(p.state, current->symbol);
  for (;;) {
    if (action == 0)
      return SyntaxError(*current);
    if (action > 2 * kRuleCount) {
      if (Shift(*current))
        p.state = static_cast<uint16_t>(action - 2 * kRuleCount - 1);
      return;
    }
    p.reportsAllowed = true;
    if (action > kRuleCount) {
      uint16_t rule = static_cast<uint16_t>(action - kRuleCount - 1);
      if (!PassesThrough(rule) || p.depth >= kParseStackSize)
        return ShiftReduce(*current, rule);
      // Shifted and reduced at once, the symbol goes on from this state as the rule's left-hand
      // symbol, with its node, name and position: what Reduce would leave for the goto.
      if (gSource->reduced)
        gSource->reduced(rule);
      passed = *current;
      passed.symbol = kParseRules[rule].lhs;
      current = &passed;
      action = ParseActionOf(p.state, current->symbol);
      continue;
    }
    uint16_t rule = static_cast<uint16_t>(action - 1);
    if (PassesThrough(rule)) {
      action = PassThrough(rule, current->symbol);
      if (action != kLookAgain)
        continue; // nothing but the state changed
    } else {
      Reduce(rule);
    }
    // The same symbol again, in the state the goto left.
    if (gState.diag.worstLevel >= MSG_FATAL || p.overflowed || p.accepted)
      return;
    action = ParseActionOf(p.state, current->symbol);
  }
}

void ShiftReduce(const ParseSymbol& symbol, uint16_t rule) {
  // The symbol is the rule's last right-hand symbol.
  if (Push(symbol, kTrapStackFullShiftReduce))
    Reduce(rule);
}

bool Shift(const ParseSymbol& symbol) {
  return Push(symbol, kTrapStackFull);
}

void SyntaxError(const ParseSymbol& symbol) {
  ParserState& p = gState.parser;
  if (symbol.symbol == TK_EOF) {
    if (p.depth > 0)
      ReportMessage(MSG_ERROR3, 21, &symbol.position);
    else
      ReportMessage(MSG_ERROR3, 20, nullptr);
    return;
  }
  if (p.reportsAllowed && !p.retrying) {
    // A typedef name where a new name is declared: offered again as an identifier.
    if (symbol.symbol == TK_TYPENAME) {
      ParseSymbol identifier = symbol;
      identifier.symbol = TK_IDENTIFIER;
      p.retrying = true;
      ParseStep(identifier);
      p.retrying = false;
      return;
    }
    // A declarator named like a typedef, after other specifiers ("unsigned T, u"): the
    // typedef reference leaves the specifier list and comes back as the declarator's name.
    ParseSymbol identifier;
    if (symbol.symbol == TK_COMMA && p.depth > 0 &&
        p.stack[p.depth - 1].value.symbol == NT_declaration_specifiers &&
        TakeTrailingTypedefName(&p.stack[p.depth - 1].value, &identifier)) {
      p.retrying = true;
      ParseStep(identifier);
      if (gState.diag.worstLevel < MSG_ERROR3 && !p.overflowed)
        ParseStep(symbol);
      p.retrying = false;
      return;
    }
  }
  if (!p.reportsAllowed)
    return;
  ReportMessageArgs(MSG_ERROR3, IsKeyword(symbol.symbol) ? 301 : 302, &symbol.position,
                    p.tokenText ? p.tokenText : "");
  p.reportsAllowed = false;
}
