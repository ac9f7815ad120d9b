// The LR parser: the table-driven parse loop, the value stack and the error protocol. The
// tables are generated at build time from parse/model.y; the semantic actions are in
// actions.cpp.
#include "modcomp/parse/parser.h"

#include "modcomp/lex/tokens.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/string_pool.h"
#include "modcomp/sema/tree.h"
#include "modcomp/state.h"

namespace {

#include "modcomp/parse/parse_tables.inc"

// Action codes the parse loop runs itself; keep them as parse/model.y numbers them.
constexpr uint16_t kNoAction = 0;                  // the values are released
constexpr uint16_t kPassAction = 8;                // the first value is handed on
constexpr uint16_t kListStartAction = 9;           // a list of the first value
constexpr uint16_t kTrapStackFull = 50;            // a shift found the value stack full
constexpr uint16_t kTrapStackFullShiftReduce = 51; // a shift and reduce found it full
// The declarations whose declarators were each declared as it was read: the values are released.
constexpr uint16_t kDeclaredActions[] = {84, 85, 92, 98};

/// The lexer's current token as a parse symbol. A word carries its name id or its keyword's
/// value; a constant or a string literal carries its node, made while the lexer still holds
/// its value. Its text is always the lexer's own buffer.
[[gnu::always_inline]] inline int ReadLexerToken(ParseSymbol* token) {
  int code = NextToken();
  const LexerState& lex = gState.lexer;
  bool word = code >= TK_IDENTIFIER && code <= TK_LAST_TERMINAL;
  *token = ParseSymbol{static_cast<uint32_t>(code), lex.position, nullptr,
                       word ? static_cast<uint16_t>(lex.value) : kNoName};
  if (code == TK_CONSTANT) {
    if (gState.diag.worstLevel < MSG_ERROR3)
      token->node = MakeIntConstant(&lex.position, lex.constantFlags, lex.value);
  } else if (code == TK_STRING) {
    if (gState.diag.worstLevel < MSG_ERROR3)
      token->node = MakeStringLiteral(&lex.position, lex.text, static_cast<uint16_t>(lex.length));
  }
  return code;
}

int NextLexerToken(ParseSymbol* token, const char** text) {
  *text = gState.lexer.text;
  return ReadLexerToken(token);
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

/// Pushes a token, which the parse loop reads into the entry above the top: shifted at once, it
/// is already in place (a shift after reductions moves it down).
inline void PushToken(ParseStackEntry& entry, const ParseSymbol& token, uint16_t state) {
  if (&token != &entry.value)
    return StoreEntry(entry, token, state);
  entry.state = state;
}

/// The action of `state` for `symbol`: its entry in the directly indexed table, else the
/// state's default. Every symbol up to the default one indexes inside the table, whatever the
/// state's base.
inline uint16_t ActionOf(uint16_t state, uint32_t symbol) {
  if (symbol < kDefaultSymbol) {
    const IndexedParseAction& entry = kIndexedActions[kRowBase[state] + symbol];
    if (entry.state == state) [[likely]]
      return entry.action;
  }
  return kRowDefault[state];
}

/// The goto of `state` for a nonterminal, which always indexes inside the table.
inline uint16_t GotoOf(uint16_t state, uint32_t nonterminal) {
  const IndexedParseAction& entry = kIndexedActions[kRowBase[state] + nonterminal];
  if (entry.state == state) [[likely]]
    return entry.action;
  return kRowDefault[state];
}

constexpr uint16_t kShiftBase = 2 * kRuleCount; // an action above it shifts to action - it - 1

/// A full stack ends the parse with `trap`, whether or not traps are tolerated: nothing is
/// ever written past it. The rest of the model is then left unparsed, so a tolerated trap is an
/// error here, not a warning. The symbol that found it full is released.
void StackFull(const ParseSymbol& symbol, uint16_t trap) {
  ParserState& p = gState.parser;
  p.overflowed = true;
  ParseStackEntry entry{symbol, p.state};
  ReleaseValues(&entry, 1);
  ReportTrap(trap, MSG_ERROR3);
}

static_assert(
    [] {
      for (const ParseRule& r : kParseRules)
        if (r.action >= kActionCodeCount)
          return false;
      return true;
    }(),
    "every rule's action has a runner");

/// What a reduction's action does, as far as the parse loop runs it itself.
enum RuleKind : uint8_t {
  kRuleBuilds,        // an action of actions.cpp
  kRuleReleases,      // the values are released, the result is empty
  kRuleHandsOn,       // the first value is the result
  kRulePassesThrough, // of one symbol, which is the result
  kRuleStartsList,    // a list of the first value
};

/// A rule as the parse loop reads it: what the rule table says of it and its kind, in one record.
struct LoopRule {
  uint16_t lhs;
  uint8_t length;
  RuleKind kind;
  uint16_t action;
  uint16_t span; // the bytes of its right-hand entries on the stack (and eight bytes a record)
};
static_assert(sizeof(LoopRule) == 8, "a rule is read in one record");

/// Every rule, taken from the rule table.
struct LoopRules {
  LoopRule of[kRuleCount];
};
constexpr LoopRules kRules = [] {
  LoopRules rules{};
  for (uint16_t rule = 0; rule < kRuleCount; ++rule) {
    const ParseRule& r = kParseRules[rule];
    RuleKind kind = kRuleBuilds;
    if (r.action == kNoAction)
      kind = kRuleReleases;
    for (uint16_t declared : kDeclaredActions)
      if (r.action == declared)
        kind = kRuleReleases;
    if (r.action == kPassAction)
      kind = r.length == 1 ? kRulePassesThrough : kRuleHandsOn;
    if (r.action == kListStartAction)
      kind = kRuleStartsList;
    rules.of[rule] = LoopRule{static_cast<uint16_t>(r.lhs), static_cast<uint8_t>(r.length), kind,
                              r.action, static_cast<uint16_t>(r.length * sizeof(ParseStackEntry))};
  }
  return rules;
}();

static_assert(kRules.of[0].kind != kRuleBuilds, "the accept rule builds nothing");

/// A rule of one symbol whose action hands that value through unchanged, while actions run (at
/// a worst level of 3 the values are released instead). Most reductions of a parse are these:
/// the chains of the expression levels.
bool PassesThrough(uint16_t rule) {
  return kRules.of[rule].kind == kRulePassesThrough && gState.diag.worstLevel < MSG_ERROR3;
}

static_assert(kStateCount <= 1024 && kRuleCount <= 512 && kDefaultSymbol < 512,
              "a pass chain's key holds its state, rule and lookahead");

/// Follows the pass-through reductions from `rule` on the value above `below` before
/// `lookahead`: the left-hand symbol the value ends as and the state reached with the
/// lookahead's action there, or kPassChainStep when the last goto must be taken as after a
/// reduction. Each rule reduced is told to the token source.
PassChainEntry FollowPassChain(uint16_t below, uint16_t rule, uint32_t lookahead) {
  void (*const reduced)(uint16_t) = gSource->reduced;
  for (;;) {
    if (reduced)
      reduced(rule);
    uint16_t symbol = kRules.of[rule].lhs;
    uint16_t go = GotoOf(below, symbol);
    if (go > kShiftBase) { // a plain goto: the entry keeps its place and its state
      uint16_t state = static_cast<uint16_t>(go - kShiftBase - 1);
      uint16_t next = ActionOf(state, lookahead);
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

/// The run of pass-through reductions from `rule` on the value above `below` before
/// `lookahead`. The same runs come again and again: each is followed once and then remembered,
/// unless the token source is told of every rule.
PassChainEntry PassChain(uint16_t below, uint16_t rule, uint32_t lookahead) {
  ParserState& p = gState.parser;
  if (gSource->reduced)
    return FollowPassChain(below, rule, lookahead);
  uint32_t key = kPassChainUsed | below | uint32_t{rule} << 10 | lookahead << 19;
  PassChainEntry& slot = p.chains[(key * 0x9E3779B1u) >> (32 - kPassChainBits)];
  if (slot.key != key) {
    slot = FollowPassChain(below, rule, lookahead);
    slot.key = key;
  }
  return slot;
}

/// Releases the nodes of values that no action took; most values are tokens, without a node.
inline void ReleaseNodes(ParseStackEntry* entries, int count) {
  for (int i = 0; i < count; ++i)
    if (entries[i].value.node)
      ReleaseValues(&entries[i], 1);
}

/// Releases the popped right-hand entries of a reduction whose value is empty: its symbol `lhs`,
/// no node, no name.
inline void ReleaseToEmpty(ParseStackEntry* rhs, int count, uint32_t lhs) {
  ReleaseNodes(rhs, count);
  rhs->value.symbol = lhs;
  rhs->value.nameId = kNoName;
}

/// Runs the action of `rule` on its popped right-hand entries, which leaves the left-hand symbol,
/// its node and its name in the first of them (its symbol last: the actions read the first
/// one's). The actions that release everything, hand the first value on or start a list with it
/// are a good part of a parse's actions and cost less than the call to the action, so they are
/// taken here; their functions in actions.cpp give the same results, for the callers that reach
/// them otherwise.
inline void RunRuleAction(const LoopRule& r, ParseStackEntry* rhs) {
  RuleKind kind = r.kind;
  if (kind == kRuleBuilds)
    return RunAction(r.action, rhs, r.length, r.lhs);
  switch (kind) {
  case kRuleReleases:
    return ReleaseToEmpty(rhs, r.length, r.lhs);
  case kRuleStartsList:
    rhs->value.node = SetPosition(NewList(rhs->value.node), &rhs->value.position);
    rhs->value.nameId = kNoName;
    rhs->value.symbol = r.lhs;
    return ReleaseNodes(rhs + 1, r.length - 1);
  default: // the first value is the result as it stands
    rhs->value.symbol = r.lhs;
    return ReleaseNodes(rhs + 1, r.length - 1);
  }
}

/// The parse loop's own copy of the state and the stack depth, kept in registers across the
/// tokens; the parser's state holds them only where something else reads them. The depth is
/// kept as the entry above the top, which the loop addresses without an index.
struct ParseCursor {
  uint16_t state;
  ParseStackEntry* above; // the entry above the top value: stack + depth
  ParseStackEntry* full;  // the end of the stack, which no entry reaches
};

/// What a parse step may have changed of what ends the parse.
enum StepEnd : uint8_t {
  kStepOther,   // anything: the error protocol, a full stack, a nested step or the accept ran
  kStepReduced, // the actions ran, which may raise the message level, but nothing else did
  kStepShifted, // the symbol was shifted at once: nothing was called
};

/// One step for `symbol` from the cursor: every reduction it allows, until it is shifted or
/// refused. The parser's state and depth are brought up to date before anything else reads them
/// (the error protocol, a full stack, a nested step, the token source's rule callback), and the
/// cursor taken back from them after what may change them. Only what it returns as kStepOther
/// can fill the stack or accept.
[[gnu::always_inline]] inline StepEnd Step(const ParseSymbol& symbol, ParseCursor& at) {
  ParserState& p = gState.parser;
  void (*const reduced)(uint16_t) = gSource->reduced;
  // The stack's end comes with the cursor: the stack itself, which calls could move as far as
  // the compiler can tell, is read only where the depth is worked out.
  ParseStackEntry* const full = at.full;
  uint16_t state = at.state;
  ParseStackEntry* above = at.above;
  auto save = [&] {
    p.state = state;
    p.depth = static_cast<int>(above - p.stack);
  };
  auto done = [&](StepEnd end) {
    at.state = state;
    at.above = above;
    return end;
  };
  auto reload = [&] {
    at.state = p.state;
    at.above = p.stack + p.depth;
    return kStepOther;
  };
  bool reducing = false; // a reduction came before the shift
  bool nested = false;   // a goto took a step of its own
  const ParseSymbol* current = &symbol;
  ParseSymbol passed; // the symbol after a shift and reduce by a pass-through rule
  uint16_t action = ActionOf(state, current->symbol);
  for (;;) {
    if (action > kShiftBase) {
      if (above == full) {
        save();
        StackFull(*current, kTrapStackFull);
        return reload();
      }
      PushToken(*above++, *current, state);
      state = static_cast<uint16_t>(action - kShiftBase - 1);
      return done(reducing ? kStepReduced : kStepShifted);
    }
    if (action == 0) {
      // A copy: the retries shift other tokens where this one may lie.
      ParseSymbol refused = *current;
      save();
      SyntaxError(refused);
      return reload();
    }
    p.reportsAllowed = true;
    reducing = true;
    // A shift and reduce takes the symbol: the step ends with the reductions it leads to.
    const bool shifted = action > kRuleCount;
    uint16_t rule = static_cast<uint16_t>(shifted ? action - kRuleCount - 1 : action - 1);
    bool pending = true; // `rule` is still to be reduced; else `result` waits for its goto
    if (shifted) {
      if (above == full) {
        save();
        StackFull(*current, kTrapStackFullShiftReduce);
        return reload();
      }
      if (PassesThrough(rule)) {
        // Shifted and reduced at once, the symbol goes on from this state as the rule's
        // left-hand symbol, with its node, name and position: what the reduction would leave
        // for the goto.
        if (reduced) {
          save();
          reduced(rule);
        }
        passed = *current;
        passed.symbol = kRules.of[rule].lhs;
        current = &passed;
        action = GotoOf(state, passed.symbol);
        continue;
      }
      PushToken(*above++, *current, state);
    } else if (PassesThrough(rule)) {
      // A pass-through reduction in place: the value on top becomes the left-hand symbol's,
      // with its node, name and position, and the goto is taken, as the reduction and its
      // action would leave them, without moving the value off the stack and back. The run of
      // such reductions that follows reduces the same top, so the state below it stays.
      ParseStackEntry& top = above[-1];
      if (reduced)
        save();
      PassChainEntry chain = PassChain(top.state, rule, current->symbol);
      top.value.symbol = chain.symbol;
      if (chain.state != kPassChainStep) {
        state = chain.state;
        action = chain.next;
        continue; // nothing but the state changed
      }
      // Any other goto is taken as after a reduction.
      --above;
      state = top.state;
      pending = false;
    }
    // The reductions: by `rule`, and by each rule that a shift and reduce in a goto leads to,
    // until a plain goto. A reduction's result stays where its first right-hand value was, the
    // entry above the new top, which already holds its position and the state below it: a goto
    // pushes it by taking it into the stack.
    for (;;) {
      if (pending) {
        const LoopRule& r = kRules.of[rule];
        // The span pops the entries without scaling the length by the entry's size.
        above = reinterpret_cast<ParseStackEntry*>(reinterpret_cast<char*>(above) - r.span);
        ParseStackEntry* rhs = above;
        state = rhs->state;
        if (reduced) {
          save();
          reduced(rule);
        }
        // The accept rule builds nothing: a reduction that builds is taken without the test
        // for the end of the parse.
        const bool building = gState.diag.worstLevel < MSG_ERROR3;
        if (building && r.kind == kRuleBuilds) {
          RunAction(r.action, rhs, r.length, r.lhs);
        } else {
          if (building)
            RunRuleAction(r, rhs);
          else
            ReleaseToEmpty(rhs, r.length, r.lhs);
          if (rule == 0) {
            ++above;
            p.accepted = true;
            return done(kStepOther);
          }
        }
      }
      pending = true;
      // The result lies above the top, so a rule of at least one symbol left room for it.
      ParseSymbol& result = above->value;
      // The goto is almost always a plain one, or a shift and reduce by a rule that builds
      // something: both are taken here, without a step of their own.
      uint16_t go = GotoOf(state, result.symbol);
      bool built = false; // a shift and reduce by a building rule follows
      bool plain = false; // the goto was a plain one
      for (;;) {
        if (go > kShiftBase) {
          ++above;
          state = static_cast<uint16_t>(go - kShiftBase - 1);
          plain = true;
          break;
        }
        if (go <= kRuleCount)
          break;
        p.reportsAllowed = true;
        rule = static_cast<uint16_t>(go - kRuleCount - 1);
        if (!PassesThrough(rule)) {
          ++above;
          built = true;
          break;
        }
        // Shifted and reduced at once by a pass-through rule, the value goes on as the rule's
        // left-hand symbol.
        if (reduced) {
          save();
          reduced(rule);
        }
        result.symbol = kRules.of[rule].lhs;
        go = GotoOf(state, result.symbol);
      }
      if (built)
        continue;
      if (!plain) {
        // A goto that is no goto: a step of its own, for a copy of the result, since the step
        // may push other values where it lies.
        ParseSymbol held = result;
        save();
        nested = true;
        ParseStep(held);
        state = p.state;
        above = p.stack + p.depth;
      }
      break;
    }
    // The same symbol again, in the state the goto left.
    if (shifted || gState.diag.worstLevel >= MSG_FATAL || p.overflowed || p.accepted)
      return done(nested ? kStepOther : kStepReduced);
    action = ActionOf(state, current->symbol);
  }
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
  return ActionOf(state, symbol);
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
    const bool fromLexer = gSource == &kLexerSource;
    if (fromLexer)
      p.tokenText = gState.lexer.text; // the lexer leaves every token's text in one buffer
    ParseStackEntry* const full = p.stack + kParseStackSize;
    ParseCursor at{p.state, p.stack + p.depth, full};
    // After the first level-3 error the rest of the input is still read, so that the lexer and
    // the preprocessor check it, but no longer parsed.
    ParseSymbol spare; // the token when the stack is full
    // What the last step may have changed: after a shift at once, since the tests of the stack
    // and the end only the token source has run, so they still hold; after reductions alone,
    // only the message level is tested again.
    StepEnd end = kStepOther;
    for (;;) {
      // The token is read into the entry above the top, where a shift leaves it, and the
      // lexer's without the call through the source.
      ParseSymbol* token = at.above != full ? &at.above->value : &spare;
      int code;
      if (fromLexer) {
        code = ReadLexerToken(token);
      } else {
        const char* text = "";
        code = gSource->next(token, &text);
        p.tokenText = text;
      }
      if (gState.diag.worstLevel < MSG_ERROR3 && (end != kStepOther || !p.overflowed))
        end = Step(*token, at);
      else
        end = kStepOther;
      if (code == TK_EOF || (end != kStepShifted && (gState.diag.worstLevel >= MSG_SEVERE ||
                                                     (end == kStepOther && p.accepted))))
        break;
    }
    p.state = at.state;
    p.depth = static_cast<int>(at.above - p.stack);
  }
  ReleaseValues(p.stack, p.depth);
  p.depth = 0;
  p.tokenText = nullptr;
  MemFreeT(&p.stack);
  MemFreeT(&p.chains);
}

void ParseStep(const ParseSymbol& symbol) {
  ParserState& p = gState.parser;
  ParseCursor at{p.state, p.stack + p.depth, p.stack + kParseStackSize};
  Step(symbol, at);
  p.state = at.state;
  p.depth = static_cast<int>(at.above - p.stack);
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
