// The parse loop's directly indexed tables against the scanned form of the same automaton, which
// the table converter writes beside them: one lookup by the state's entries in symbol order, as
// the tables were first read, and the constant-time lookup the parse uses.
#include <gtest/gtest.h>

#include "modcomp/parse/parser.h"

namespace modcomp_test {
namespace {

namespace scanned {
#include "modcomp/parse/parse_tables_scanned.inc"
}

/// The state's entry for the symbol, passing those of smaller symbols; else its default entry.
uint16_t ScannedAction(uint16_t state, uint32_t symbol) {
  const ParseAction* entry = &scanned::kParseActions[scanned::kStateIndex[state]];
  while (entry->symbol < symbol)
    ++entry;
  if (entry->symbol == symbol)
    return entry->action;
  while (entry->symbol != kDefaultSymbol)
    ++entry;
  return entry->action;
}

TEST(ParseTables, IndexedActionsEqualTheScannedOnesForEveryStateAndSymbol) {
  ASSERT_EQ(sizeof scanned::kStateIndex / sizeof *scanned::kStateIndex, ParseStateCount());
  int differences = 0;
  for (uint16_t state = 0; state < ParseStateCount(); ++state)
    for (uint32_t symbol = 0; symbol <= kDefaultSymbol; ++symbol) {
      uint16_t indexed = ParseActionOf(state, symbol);
      uint16_t expected = ScannedAction(state, symbol);
      if (indexed != expected) {
        ADD_FAILURE() << "state " << state << ", symbol " << symbol << ": " << indexed
                      << " where the scanned tables give " << expected;
        if (++differences == 10)
          return;
      }
    }
}

TEST(ParseTables, ASymbolBeyondTheGrammarTakesTheStatesDefault) {
  for (uint16_t state = 0; state < ParseStateCount(); ++state)
    EXPECT_EQ(ParseActionOf(state, 300), ParseActionOf(state, kDefaultSymbol)) << state;
}

} // namespace
} // namespace modcomp_test
