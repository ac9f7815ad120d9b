// lr_tables: a host program run at build time. It reads the LALR(1) automaton that Bison wrote
// as XML for the model grammar, and the grammar itself for the rules' action codes, and writes
// the parse tables of the compiler's parse loop as C++ data.
//
//   lr_tables <automaton.xml> <grammar.y> <output.inc> <scanned.inc>
//
// Terminals keep their token codes (Bison's end of input becomes 1); nonterminals are numbered
// from 125 in Bison's order. Actions, with R rules: 0 error; 1..R reduce by rule a-1;
// R+1..2R shift and reduce at once by rule a-R-1; above 2R shift to state a-2R-1.
//
// output.inc, read by the parse loop: the rule table {left-hand symbol, length, action code},
// rule 0 the accept rule; and the actions and gotos directly indexed, one row a state packed
// into one array by row displacement: the entry at the state's base plus the symbol holds the
// action when its check word is that state, and otherwise the state's default action applies.
// scanned.inc, the same automaton in the scanned form, which the tests compare with it: one u16
// per state giving its first entry in the action table; the action table {symbol, action}
// grouped by state, sorted by symbol, each group closed by the default symbol 261.
#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace {

constexpr uint32_t kEndOfInput = 1;
constexpr uint32_t kFirstNonterminal = 125;
constexpr uint32_t kLastNonterminal = 260;
constexpr uint32_t kDefaultSymbol = 261;
constexpr int kLastActionCode = 238;
constexpr uint16_t kNoState = 0xFFFF; // the check word of an unused entry of the indexed table

[[noreturn]] void Fail(const std::string& text) {
  fprintf(stderr, "lr_tables: %s\n", text.c_str());
  exit(1);
}

struct Rule {
  std::string lhs;
  std::vector<std::string> rhs;
  int action = 0;
};

struct Entry {
  uint32_t symbol;
  uint32_t action;
  bool operator<(const Entry& other) const { return symbol < other.symbol; }
};

/// The action code of every rule of the grammar file, with the rule's left-hand side, in the
/// order Bison numbers the rules (their order in the file). Each alternative must end in one
/// action "{ A(n) }" and hold no other.
std::vector<std::pair<std::string, int>> ReadActionCodes(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    Fail("cannot read " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  size_t at = text.find("\n%%");
  size_t end = at == std::string::npos ? at : text.find("\n%%", at + 3);
  if (end == std::string::npos)
    Fail("no rules section in " + path);
  std::vector<std::pair<std::string, int>> codes;
  std::string lhs, pendingName;
  bool afterAction = false;
  for (size_t i = at + 3; i < end;) {
    char c = text[i];
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t close = text.find("*/", i + 2);
      if (close == std::string::npos)
        Fail("unterminated comment in the grammar");
      i = close + 2;
    } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = i;
      while (i < end && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
      if (afterAction)
        Fail("a mid-rule action or a symbol after the action in rule of " + lhs);
      pendingName = text.substr(start, i - start);
    } else if (c == ':') {
      if (pendingName.empty())
        Fail("a ':' without a rule name");
      lhs = pendingName;
      pendingName.clear();
      ++i;
    } else if (c == '{') {
      size_t close = text.find('}', i);
      int code = -1;
      if (close == std::string::npos ||
          sscanf(text.substr(i, close - i).c_str(), "{ A(%d) ", &code) != 1 || code < 0 ||
          code > kLastActionCode)
        Fail("a rule of " + lhs + " has no valid action code");
      if (afterAction)
        Fail("two actions in a rule of " + lhs);
      codes.emplace_back(lhs, code);
      afterAction = true;
      pendingName.clear();
      i = close + 1;
    } else if (c == '|' || c == ';') {
      if (!afterAction)
        Fail("an alternative of " + lhs + " has no action code");
      afterAction = false;
      pendingName.clear();
      ++i;
    } else {
      Fail(std::string("unexpected character '") + c + "' in the grammar's rules");
    }
  }
  return codes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 5)
    Fail("usage: lr_tables <automaton.xml> <grammar.y> <output.inc> <scanned.inc>");
  pugi::xml_document doc;
  if (!doc.load_file(argv[1]))
    Fail(std::string("cannot read the automaton ") + argv[1]);
  pugi::xml_node report = doc.child("bison-xml-report");

  // Symbols: terminals keep their token code, nonterminals are numbered from 125.
  std::map<std::string, uint32_t> code;
  std::vector<std::string> nonterminals;
  for (pugi::xml_node t : report.child("grammar").child("terminals").children("terminal")) {
    std::string name = t.attribute("name").value();
    int number = t.attribute("token-number").as_int();
    if (name == "$end")
      code[name] = kEndOfInput;
    else if (number >= 2 && number <= static_cast<int>(kFirstNonterminal) - 1)
      code[name] = static_cast<uint32_t>(number);
    // error and $undefined keep no code: no table entry may name them (checked below).
  }
  for (pugi::xml_node n : report.child("grammar").child("nonterminals").children("nonterminal")) {
    std::string name = n.attribute("name").value();
    if (name == "$accept")
      continue;
    uint32_t number = kFirstNonterminal + static_cast<uint32_t>(nonterminals.size());
    if (number > kLastNonterminal)
      Fail("more nonterminals than the symbol numbering holds");
    code[name] = number;
    nonterminals.push_back(name);
  }
  auto symbolCode = [&](const std::string& name) {
    auto it = code.find(name);
    if (it == code.end())
      Fail("symbol without a table code: " + name);
    return it->second;
  };

  // Rules, with the action codes of the grammar file.
  std::vector<Rule> rules;
  for (pugi::xml_node r : report.child("grammar").child("rules").children("rule")) {
    if (static_cast<size_t>(r.attribute("number").as_int()) != rules.size())
      Fail("rules out of order in the automaton");
    Rule rule;
    rule.lhs = r.child("lhs").text().get();
    for (pugi::xml_node s : r.child("rhs").children("symbol"))
      rule.rhs.push_back(s.text().get());
    if (rule.rhs.empty())
      Fail("empty rule of " + rule.lhs + ": every rule must have a first symbol");
    rules.push_back(rule);
  }
  std::vector<std::pair<std::string, int>> codes = ReadActionCodes(argv[2]);
  if (codes.size() + 1 != rules.size())
    Fail("the grammar file and the automaton disagree on the number of rules");
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i].first != rules[i + 1].lhs)
      Fail("rule " + std::to_string(i + 1) + " of " + rules[i + 1].lhs + " read as " +
           codes[i].first);
    rules[i + 1].action = codes[i].second;
  }
  const uint32_t R = static_cast<uint32_t>(rules.size());

  // States: first pass finds the states whose only action is a default reduction.
  struct StateInfo {
    std::vector<std::pair<std::string, int>> shifts; // symbol, target state
    std::vector<std::pair<std::string, int>> reductions;
    int defaultRule = -1; // -1 none, -2 accept
  };
  std::vector<StateInfo> states;
  for (pugi::xml_node s : report.child("automaton").children("state")) {
    if (static_cast<size_t>(s.attribute("number").as_int()) != states.size())
      Fail("states out of order in the automaton");
    StateInfo info;
    pugi::xml_node actions = s.child("actions");
    for (pugi::xml_node t : actions.child("transitions").children("transition"))
      info.shifts.emplace_back(t.attribute("symbol").value(), t.attribute("state").as_int());
    if (actions.child("errors").first_child())
      Fail("explicit error actions are not supported");
    for (pugi::xml_node r : actions.child("reductions").children("reduction")) {
      if (!r.attribute("enabled").as_bool())
        Fail("a conflict resolved by Bison in state " + std::to_string(states.size()));
      std::string symbol = r.attribute("symbol").value();
      std::string rule = r.attribute("rule").value();
      int number = rule == "accept" ? -2 : atoi(rule.c_str());
      if (symbol == "$default")
        info.defaultRule = number;
      else if (number == -2)
        Fail("an accept action on a lookahead");
      else
        info.reductions.emplace_back(symbol, number);
    }
    states.push_back(info);
  }
  if (states.size() > 0xFFFF)
    Fail("too many states");
  auto onlyDefaultReduction = [&](int state) {
    const StateInfo& s = states[static_cast<size_t>(state)];
    return s.shifts.empty() && s.reductions.empty() && s.defaultRule >= 0;
  };
  auto isAcceptState = [&](int state) {
    const StateInfo& s = states[static_cast<size_t>(state)];
    return s.shifts.empty() && s.reductions.empty() && s.defaultRule == -2;
  };

  std::vector<uint32_t> stateIndex;
  std::vector<Entry> table;
  std::vector<std::vector<Entry>> rows; // each state's entries, without its default
  std::vector<uint32_t> defaults;
  for (const StateInfo& s : states) {
    stateIndex.push_back(static_cast<uint32_t>(table.size()));
    std::vector<Entry> group;
    for (const auto& [symbol, target] : s.shifts) {
      uint32_t c = symbolCode(symbol);
      if (c == kEndOfInput && isAcceptState(target))
        group.push_back({c, 1}); // end of input after the start symbol: reduce by rule 0
      else if (onlyDefaultReduction(target))
        group.push_back(
            {c, R + 1 + static_cast<uint32_t>(states[static_cast<size_t>(target)].defaultRule)});
      else
        group.push_back({c, 2 * R + 1 + static_cast<uint32_t>(target)});
    }
    for (const auto& [symbol, rule] : s.reductions)
      group.push_back({symbolCode(symbol), 1 + static_cast<uint32_t>(rule)});
    std::sort(group.begin(), group.end());
    for (size_t i = 1; i < group.size(); ++i)
      if (group[i].symbol == group[i - 1].symbol)
        Fail("two actions for one symbol in a state: the grammar has a conflict");
    uint32_t fallback = s.defaultRule >= 0 ? 1 + static_cast<uint32_t>(s.defaultRule) : 0;
    defaults.push_back(fallback);
    rows.push_back(group);
    group.push_back({kDefaultSymbol, fallback});
    table.insert(table.end(), group.begin(), group.end());
  }
  if (table.size() > 0xFFFF)
    Fail("the action table outgrows its u16 index");

  // The indexed form: each row, longest first, goes to the first base at which none of its
  // symbols meets an entry already placed. An entry equal to the row's default is left out.
  std::vector<uint16_t> checks, actions;
  std::vector<uint32_t> bases(states.size(), 0);
  std::vector<size_t> order(states.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
    auto& row = rows[i];
    row.erase(std::remove_if(row.begin(), row.end(),
                             [&](const Entry& e) { return e.action == defaults[i]; }),
              row.end());
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rows[a].size() > rows[b].size(); });
  for (size_t state : order) {
    const std::vector<Entry>& row = rows[state];
    uint32_t base = 0;
    for (;; ++base) {
      bool fits = true;
      for (const Entry& e : row)
        if (base + e.symbol < checks.size() && checks[base + e.symbol] != kNoState) {
          fits = false;
          break;
        }
      if (fits)
        break;
    }
    // Every symbol up to the default one must index inside the table from any base.
    if (checks.size() < base + kDefaultSymbol + 1) {
      checks.resize(base + kDefaultSymbol + 1, kNoState);
      actions.resize(base + kDefaultSymbol + 1, 0);
    }
    for (const Entry& e : row) {
      checks[base + e.symbol] = static_cast<uint16_t>(state);
      actions[base + e.symbol] = static_cast<uint16_t>(e.action);
    }
    bases[state] = base;
  }
  if (checks.size() > 0xFFFF)
    Fail("the indexed table outgrows its u16 bases");

  FILE* out = fopen(argv[3], "w");
  if (!out)
    Fail(std::string("cannot write ") + argv[3]);
  fprintf(out, "// Parse tables of the model grammar, generated by lr_tables; do not edit.\n");
  fprintf(out, "constexpr uint16_t kRuleCount = %u;\n", R);
  fprintf(out, "constexpr uint16_t kStateCount = %zu;\n", states.size());
  // The grammar names its terminals as tokens.h does: the numbers must agree.
  for (const auto& [name, number] : code)
    if (number >= 2 && number < kFirstNonterminal)
      fprintf(out, "static_assert(%s == %u, \"token code of %s\");\n", name.c_str(), number,
              name.c_str());
  fprintf(out, "enum GrammarSymbol : uint32_t {\n");
  for (const std::string& name : nonterminals)
    fprintf(out, "  NT_%s = %u,\n", name.c_str(), code[name]);
  fprintf(out, "};\n");
  fprintf(out, "constexpr ParseRule kParseRules[%u] = {\n  {0, 1, 0}, // accept\n", R);
  for (size_t i = 1; i < rules.size(); ++i)
    fprintf(out, "  {%u, %zu, %d},\n", symbolCode(rules[i].lhs), rules[i].rhs.size(),
            rules[i].action);
  fprintf(out, "};\n");
  auto writeU16 = [&](const char* name, const std::vector<uint32_t>& values) {
    fprintf(out, "const uint16_t %s[%zu] = {\n", name, values.size());
    for (size_t i = 0; i < values.size(); ++i)
      fprintf(out, "%s%u,%s", i % 12 ? " " : "  ", values[i], i % 12 == 11 ? "\n" : "");
    fprintf(out, "\n};\n");
  };
  writeU16("kRowBase", bases);
  writeU16("kRowDefault", defaults);
  fprintf(out, "const IndexedParseAction kIndexedActions[%zu] = {\n", checks.size());
  for (size_t i = 0; i < checks.size(); ++i)
    fprintf(out, "%s{%u, %u},%s", i % 8 ? " " : "  ", checks[i], actions[i],
            i % 8 == 7 ? "\n" : "");
  fprintf(out, "\n};\n");
  fprintf(out, "const char* const kNonterminalNames[%zu] = {\n", nonterminals.size());
  for (const std::string& name : nonterminals)
    fprintf(out, "  \"%s\",\n", name.c_str());
  fprintf(out, "};\n");
  if (fclose(out) != 0)
    Fail(std::string("cannot write ") + argv[3]);

  FILE* scanned = fopen(argv[4], "w");
  if (!scanned)
    Fail(std::string("cannot write ") + argv[4]);
  fprintf(scanned, "// The scanned parse tables of the model grammar, generated by lr_tables; do "
                   "not edit.\n");
  fprintf(scanned, "const uint16_t kStateIndex[%zu] = {\n", states.size());
  for (size_t i = 0; i < stateIndex.size(); ++i)
    fprintf(scanned, "%s%u,%s", i % 12 ? " " : "  ", stateIndex[i], i % 12 == 11 ? "\n" : "");
  fprintf(scanned, "\n};\n");
  fprintf(scanned, "const ParseAction kParseActions[%zu] = {\n", table.size());
  for (size_t i = 0; i < table.size(); ++i)
    fprintf(scanned, "%s{%u, %u},%s", i % 8 ? " " : "  ", table[i].symbol, table[i].action,
            i % 8 == 7 ? "\n" : "");
  fprintf(scanned, "\n};\n");
  if (fclose(scanned) != 0)
    Fail(std::string("cannot write ") + argv[4]);
  return 0;
}
