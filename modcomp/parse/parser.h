// The LR parser: the table-driven parse loop over the model grammar, its error protocol and the
// dispatch of the rules' semantic actions.
#pragma once
#include <stdint.h>

#include "modcomp/diagnostics.h"

struct TreeNode;

constexpr int kParseStackSize = 132;     // value stack entries; deeper nesting is trap 50 or 51
constexpr uint32_t kDefaultSymbol = 261; // the action entry that matches any symbol
constexpr uint32_t kFirstNonterminal = 125;
constexpr uint16_t kActionCodeCount = 239; // semantic action codes 0 to 238

/// One symbol of the parse: a token, or the left-hand symbol of a reduced rule.
struct ParseSymbol {
  uint32_t symbol;         // token code (1 to 124) or nonterminal (125 to 260)
  SourcePosition position; // of its first token
  TreeNode* node;          // semantic value: a tree node, or null
  uint16_t nameId;         // and a name id (identifiers) or a keyword's value
};

/// A value stack entry: the symbol and the state to return to when it is popped.
struct ParseStackEntry {
  ParseSymbol value;
  uint16_t state;
};

/// A record of the rule table.
struct ParseRule {
  uint32_t lhs;    // left-hand symbol
  uint16_t length; // right-hand symbols
  uint16_t action; // semantic action code, 0 none
};

/// A record of the action table in its scanned form: a state's records in symbol order, the
/// last one for kDefaultSymbol.
struct ParseAction {
  uint32_t symbol; // the symbol it matches, or kDefaultSymbol
  uint16_t action; // 0 error, 1..R reduce, R+1..2R shift and reduce, above 2R shift
};

/// A record of the directly indexed action table: the record at a state's base plus a symbol.
struct IndexedParseAction {
  uint16_t state;  // the state it belongs to; another state's record means "use the default"
  uint16_t action; // as in ParseAction
};

/// A remembered run of pass-through reductions: from the state below the top value, the first
/// rule and the lookahead, where the run ends. The tables alone decide it, so it holds for the
/// whole parse.
struct PassChainEntry {
  uint32_t key;    // kPassChainUsed | below | rule << 10 | lookahead << 19, or 0 when unused
  uint16_t symbol; // the left-hand symbol the top value ends as
  uint16_t state;  // the state reached, or kPassChainStep: the goto is a step of its own
  uint16_t next;   // the lookahead's action in that state
};
constexpr uint32_t kPassChainUsed = 1u << 31;
constexpr uint16_t kPassChainStep = 0xFFFF;
constexpr int kPassChainBits = 10;
constexpr int kPassChainEntries = 1 << kPassChainBits;

/// Parser state; lives for one compile, the value stack only during Parse. While Parse runs, its
/// loop keeps the state and the depth in a copy of its own and brings these up to date before
/// the error protocol, a nested step or the rule callback of the token source reads them.
struct ParserState {
  bool ignoredConstruct;  // a construct the interface modes drop was met (also set by pragmas)
  uint16_t state;         // the current state
  ParseStackEntry* stack; // kParseStackSize entries during Parse, else null
  int depth;              // entries in use
  bool accepted;          // the start symbol was reduced at the end of input
  bool reportsAllowed;    // a syntax error may be reported (cleared after one, set by a reduction)
  bool retrying;          // a token is being offered again by the recovery
  bool overflowed;        // the value stack was full: the parse ended there
  const char* tokenText;  // text of the token being parsed, for the syntax error messages
  PassChainEntry* chains; // kPassChainEntries remembered runs during Parse, else null
};

/// Where the parser's tokens come from: the lexer, or a test's own token list.
struct ParserTokenSource {
  /// Starts the input with the model file.
  void (*start)(const char* modelPath);
  /// Reads the next token into `token`, its text into `*text`; returns its code.
  int (*next)(ParseSymbol* token, const char** text);
  /// Told of every reduction, when set (the tests see which rules a model used).
  void (*reduced)(uint16_t rule);
};

/// The lexer as the parser's token source.
const ParserTokenSource* LexerTokenSource();
/// Makes the parser read from `source`; null gives back the lexer.
void SetParserTokenSource(const ParserTokenSource* source);

/// Parses the model file, which it pushes as the first input.
void Parse(const char* modelPath);
/// One step for a token or, after a reduction, for the rule's left-hand symbol: every
/// reduction it allows, until it is shifted or refused.
void ParseStep(const ParseSymbol& symbol);
/// The error protocol for a symbol that has no action: the two retries, else a message.
void SyntaxError(const ParseSymbol& symbol);

/// The semantic actions: runs action `code` (the most frequent through functions of their own,
/// the rest through one switch) on the `count` popped right-hand entries and leaves the left-hand
/// symbol `lhs`, its node and its name in the first of them, the entry that holds the result; its
/// position and its state stay.
void RunAction(uint16_t code, ParseStackEntry* rhs, int count, uint32_t lhs);
/// When `specifiers` is a list of declaration specifiers that ends in a typedef-name reference
/// and holds other items, takes that reference out of it and makes `identifier` an identifier
/// token of its name.
bool TakeTrailingTypedefName(ParseSymbol* specifiers, ParseSymbol* identifier);
/// Releases the values that no action took.
void ReleaseValues(ParseStackEntry* entries, int count);
/// The number of rules of the grammar, the accept rule 0 included.
uint16_t ParseRuleCount();
/// The number of states of the automaton.
uint16_t ParseStateCount();
/// The action of `state` for `symbol` (a token or, for a goto, a nonterminal), found in constant
/// time: its entry, else the state's default action.
uint16_t ParseActionOf(uint16_t state, uint32_t symbol);
/// The number of right-hand symbols of a rule.
uint16_t ParseRuleLength(uint16_t rule);
