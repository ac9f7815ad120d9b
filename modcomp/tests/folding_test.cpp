// Constant folding: random constant expressions against a reference evaluator written from the
// language's rules, the strength reductions and identities, comparisons whose outcome is fixed,
// compound assignments, and the power-of-two search.
#include <gtest/gtest.h>

#include <string.h>

#include <random>

#include "modcomp/sema/folding.h"
#include "modcomp/tests/sema_fixture.h"

namespace modcomp_test {
namespace {

// ---- the reference evaluator

/// A constant as the language sees it: its 16-bit value and its value class (0 the constant 0
/// or 1, 2 signed byte, 3 unsigned byte, 4 signed word, 5 unsigned word). Byte classes hold
/// their byte.
struct Value {
  uint16_t v;
  int c;
};

/// Arithmetic reads the constants 0 and 1 as signed bytes.
int Raised(int c) {
  return c < 2 ? 2 : c;
}

/// A value widened or narrowed to another class: a signed byte sign-extends, an unsigned one
/// zero-extends, a narrowed word keeps its low byte.
Value Converted(Value x, int to) {
  if (x.c == to)
    return x;
  if ((to == 2 || to == 3) && x.c >= 4)
    x.v &= 0xFF;
  if (to >= 4 && x.c == 2 && (x.v & 0x80))
    x.v |= 0xFF00;
  x.c = to;
  return x;
}

// Each class other than the signed word is read through its low byte, so the result is meaningful
// for signed classes only. Callers test IsSigned before they use it.
int32_t Signed(Value x) {
  return x.c == 4 ? static_cast<int16_t>(x.v) : static_cast<int8_t>(x.v & 0xFF);
}

bool IsSigned(int c) {
  return c == 2 || c == 4;
}

// Wraps the result to the width of its class: 300 becomes 44 in a byte class and stays 300 in a
// word class.
uint16_t Cut(int32_t v, int c) {
  return static_cast<uint16_t>(c <= 3 ? v & 0xFF : v & 0xFFFF);
}

/// A generated expression: its text, the value the language gives it, the offset in the text
/// of the token its node is positioned at, and the offsets of its divisions by zero, in the
/// order they are folded.
struct Generated {
  std::string text;
  Value value;
  // Kept as an offset from 0 within this text; each enclosing expression adds the characters it
  // puts in front.
  size_t anchor = 0;
  std::vector<size_t> zeroDivisions = {};
};

/// The events of a part placed at `offset` in its whole, appended to the whole's.
void Adopt(Generated& whole, const Generated& part, size_t offset) {
  for (size_t at : part.zeroDivisions)
    whole.zeroDivisions.push_back(at + offset);
}

/// Random constant expressions over the language's operators and classes, evaluated by the
/// rules: the operand of the lower class is converted to the higher one, the operation runs in
/// 8 bits for byte classes and 16 for word classes, and its result is cut to that width.
class Generator {
public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  // Of 16 draws two give a literal, one a sizeof, two a cast, two a unary operator, one a
  // conditional and eight a binary operator. At depth 0 only the first three draws remain, all of
  // them leaves, which ends the recursion.
  Generated Expression(int depth) {
    int pick = Below(depth <= 0 ? 3 : 16);
    if (pick < 2)
      return Literal();
    if (pick == 2)
      return Sizeof();
    if (pick < 5)
      return Cast(depth);
    if (pick < 7)
      return Unary(depth);
    if (pick == 7)
      return Conditional(depth);
    return Binary(depth);
  }

private:
  // Takes the remainder of the raw engine output instead of a standard distribution. The sequence
  // of mt19937 is fixed by the C++ standard and that of the distributions is not, so a seed gives
  // the same cases on every library.
  int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  // A third of the numbers are uniform; the rest come from the edges, where the class of a
  // constant changes: 1, 127, 255, 32767 and their neighbours.
  uint32_t Number() {
    static const uint32_t kEdges[] = {
        0,    1,     2,     3,     7,     8,     100,   127,    128,  129,    200, 255, 256, 300,
        4095, 32767, 32768, 40000, 65407, 65408, 65535, 0x1234, 0x80, 0xFF80, 6,   5,   17};
    if (Below(3) == 0)
      return static_cast<uint32_t>(Below(65536));
    return kEdges[Below(sizeof kEdges / sizeof kEdges[0])];
  }

  Generated Literal() {
    uint32_t n = Number();
    char text[32];
    Value v{static_cast<uint16_t>(n), 0};
    // Gives an unsuffixed constant the smallest class that holds it: 100 is a signed byte, 200 an
    // unsigned byte, 300 a signed word and 40000 an unsigned word.
    auto plain = [&] {
      v.c = n <= 1 ? 0 : n <= 127 ? 2 : n <= 255 ? 3 : n <= 32767 ? 4 : 5;
      if (v.c <= 3)
        v.v &= 0xFF;
    };
    switch (Below(6)) {
    case 0:
      snprintf(text, sizeof text, "%u", n);
      plain();
      break;
    case 1:
      snprintf(text, sizeof text, "0x%X", n);
      plain();
      break;
    case 2: // a decimal constant with U is an unsigned word ("0" is octal)
      snprintf(text, sizeof text, "%uU", n);
      v.c = n == 0 ? 3 : 5;
      break;
    case 3: // a hexadecimal one is an unsigned byte while it fits
      snprintf(text, sizeof text, "0x%XU", n);
      v.c = n <= 255 ? 3 : 5;
      break;
    case 4:
      // The suffix L makes even a small constant a word: 5L has class 4 where a plain 5 has class
      // 2.
      snprintf(text, sizeof text, "%uL", n);
      v.c = n <= 32767 ? 4 : 5;
      break;
    default:
      // Only the low byte goes into the character constant, so 0x1234 is written as '\x34'. From
      // 128 on the constant is an unsigned byte, not a negative one.
      snprintf(text, sizeof text, "'\\x%X'", n & 0xFF);
      v = {static_cast<uint16_t>(n & 0xFF), 0};
      v.c = v.v <= 1 ? 0 : v.v <= 127 ? 2 : 3;
      break;
    }
    return {text, v};
  }

  Generated Sizeof() {
    static const struct {
      const char* text;
      uint16_t size;
    } kTypes[] = {{"sizeof(long)", 2},
                  {"sizeof(char [5])", 5},
                  {"sizeof(int)", 1},
                  {"sizeof(unsigned long [200])", 400}};
    const auto& t = kTypes[Below(4)];
    // The result has the unsigned word class even when it is small, as for sizeof(int), which is
    // 1.
    return {t.text, {t.size, 5}};
  }

  // The table shows the widths the reference assumes: int and char are bytes, long is a word, and
  // plain char is unsigned.
  Generated Cast(int depth) {
    static const struct {
      const char* text;
      int c;
    } kCasts[] = {{"(signed char)", 2}, {"(unsigned char)", 3}, {"(char)", 3},         {"(int)", 2},
                  {"(unsigned)", 3},    {"(long)", 4},          {"(unsigned long)", 5}};
    const auto& cast = kCasts[Below(7)];
    Generated x = Expression(depth - 1);
    // The operand starts after the cast and its opening parenthesis, hence the 1.
    size_t at = strlen(cast.text) + 1;
    // A converted constant keeps its own position.
    Generated g{std::string(cast.text) + "(" + x.text + ")", Converted(x.value, cast.c),
                x.anchor + at};
    Adopt(g, x, at);
    return g;
  }

  Generated Unary(int depth) {
    Generated x = Expression(depth - 1);
    Value v = x.value;
    std::string op;
    switch (Below(3)) {
    case 0:
      op = "-";
      v.c = Raised(v.c);
      // Converted before negating, so the sign survives: -(200) becomes the word 65336, which is
      // -200, and not the byte 56. A signed byte stays one, so -(100) is the byte 156.
      if (v.c == 3) // the negative of an unsigned byte constant is a signed word
        v = Converted(v, 4);
      v.v = Cut(-static_cast<int32_t>(v.v), v.c);
      break;
    case 1:
      op = "~";
      v.c = Raised(v.c);
      v.v = Cut(~static_cast<int32_t>(v.v), v.c);
      break;
    default:
      op = "!";
      v = {static_cast<uint16_t>(v.v == 0), 0};
      break;
    }
    // The node sits at its operator, offset 0, unlike a cast or a binary expression. The operand
    // follows the operator and a parenthesis, so it is moved by 2.
    Generated g{op + "(" + x.text + ")", v, 0};
    Adopt(g, x, 2);
    return g;
  }

  Generated Conditional(int depth) {
    Generated t = Expression(depth - 1);
    // A third of the draws force the branch to 1, and likewise 0 for the other, because the
    // special case of a 1 and 0 pair would rarely come up by chance.
    Generated a = Below(3) == 0 ? Generated{"1", {1, 0}} : Expression(depth - 1);
    Generated b = Below(3) == 0 ? Generated{"0", {0, 0}} : Expression(depth - 1);
    // The constants are the lengths of the punctuation: 1 in front of the test and 5 for ") ? (",
    // then 5 for ") : (".
    size_t atA = t.text.size() + 6, atB = atA + a.text.size() + 5;
    Generated g{"(" + t.text + ") ? (" + a.text + ") : (" + b.text + ")", {}, t.anchor + 1};
    Adopt(g, t, 1);
    Adopt(g, a, atA);
    // Divisions in both branches are adopted, whichever is taken, because both branches are folded
    // before one is chosen.
    Adopt(g, b, atB);
    // Compares values and not classes, so 0x1U counts as 1 here as well.
    bool oneZero = (a.value.v == 1 && b.value.v == 0) || (a.value.v == 0 && b.value.v == 1);
    bool truth = t.value.v != 0;
    if (oneZero && t.value.c == 0 && a.value.v == 1) {
      g.value = t.value; // the test itself
    } else if (oneZero) {
      // The test as a truth value, or its negation.
      g.value = {static_cast<uint16_t>(a.value.v == 1 ? truth : !truth), 0};
    } else {
      // The chosen branch is taken over unchanged, with its own class and position; it is not
      // converted to a class common to both branches.
      g.value = truth ? a.value : b.value;
      g.anchor = truth ? a.anchor + atA : b.anchor + atB;
    }
    return g;
  }

  Generated Binary(int depth) {
    static const char* const kOperators[] = {"+",  "-",  "*",  "/", "%",  "&", "|",  "^",  "<<",
                                             ">>", "==", "!=", "<", "<=", ">", ">=", "&&", "||"};
    std::string op = kOperators[Below(18)];
    Generated l = Expression(depth - 1);
    // Shift counts are drawn separately as plain literals, which concentrates them on the small
    // range where the count rules matter.
    Generated r = op == "<<" || op == ">>" ? Count() : Expression(depth - 1);
    size_t atR = l.text.size() + op.size() + 5;
    // The node is positioned at its left operand, as written.
    Generated g{"(" + l.text + ") " + op + " (" + r.text + ")", {}, l.anchor + 1};
    Adopt(g, l, 1);
    Adopt(g, r, atR);
    bool zero = false;
    g.value = Evaluate(op, l.value, r.value, &zero);
    // Recorded after those of both operands, as the operands are folded first.
    if (zero)
      g.zeroDivisions.push_back(g.anchor);
    return g;
  }

  /// A shift count, also of 8, 16 and beyond.
  Generated Count() {
    uint32_t n = static_cast<uint32_t>(Below(40));
    if (Below(4) == 0)
      return {std::to_string(n + 256) + "L", {static_cast<uint16_t>(n + 256), 4}};
    return {std::to_string(n), {static_cast<uint16_t>(n), n <= 1 ? 0 : 2}};
  }

  Value Evaluate(const std::string& op, Value l, Value r, bool* zeroDivision) {
    // Both operands are already folded at this point, so there is no short circuit: a division by
    // zero on the right is reported even if the left decides the result.
    if (op == "&&" || op == "||") {
      bool a = l.v != 0, b = r.v != 0;
      return {static_cast<uint16_t>(op == "&&" ? a && b : a || b), 0};
    }
    if (op == "<<" || op == ">>") {
      // The result has the class of the left operand alone; the count does not widen it.
      int c = Raised(l.c);
      // For example, 35 shifts by 35 & 31 = 3, while 9 stays 9 and shifts every bit out of a byte.
      int n = Converted(r, 3).v & 31; // the count is an unsigned byte, of which 5 bits count
      int32_t v;
      // Shifted as unsigned 32-bit, because a left shift that overflows a signed int would be
      // undefined in the test's own C++. A signed right shift copies the sign bit instead.
      if (op == "<<")
        v = static_cast<int32_t>(static_cast<uint32_t>(l.v) << n);
      else if (IsSigned(c))
        v = Signed({l.v, c}) >> n;
      else
        v = (c <= 3 ? (l.v & 0xFF) : l.v) >> n;
      return {Cut(v, c), c};
    }
    // The higher class number wins, so a signed and an unsigned operand of equal width meet as
    // unsigned, and a signed word with an unsigned byte stays signed.
    int c = std::max(Raised(l.c), Raised(r.c));
    // The second condition skips the constants 0 and 1 where they merely rise to a signed byte, as
    // their bits do not change.
    if (l.c < c && Raised(l.c) < c)
      l = Converted(l, c);
    if (r.c < c && Raised(r.c) < c)
      r = Converted(r, c);
    bool wide = c >= 4;
    uint32_t a = wide ? l.v : l.v & 0xFF, b = wide ? r.v : r.v & 0xFF;
    int32_t sa = Signed({l.v, c}), sb = Signed({r.v, c});
    auto truth = [](bool t) { return Value{static_cast<uint16_t>(t), 0}; };
    if (op == "==")
      return truth(a == b);
    if (op == "!=")
      return truth(a != b);
    if (op == "<" || op == ">" || op == "<=" || op == ">=") {
      // The same bits order differently by class: 0xF6 is less than 3 as a signed byte, being -10,
      // and greater as an unsigned one.
      bool less = IsSigned(c) ? sa < sb : a < b;
      bool greater = IsSigned(c) ? sa > sb : a > b;
      return truth(op == "<" ? less : op == ">" ? greater : op == "<=" ? !greater : !less);
    }
    // Sums, differences and products are formed in unsigned 32-bit arithmetic, where wrapping is
    // defined, and cut at the end. The low bits are the same for signed and unsigned operands, so
    // one formula serves both.
    int32_t v;
    if (op == "+")
      v = static_cast<int32_t>(a + b);
    else if (op == "-")
      v = static_cast<int32_t>(a - b);
    else if (op == "*")
      v = static_cast<int32_t>(a * b);
    else if (op == "&")
      v = static_cast<int32_t>(a & b);
    else if (op == "|")
      v = static_cast<int32_t>(a | b);
    else if (op == "^")
      v = static_cast<int32_t>(a ^ b);
    else if (b == 0) { // "/" and "%"
      *zeroDivision = true;
      // The value is 0 but the class remains that of the operands, so 5 % 0 gives "#0/2".
      v = 0;
    } else if (IsSigned(c)) {
      // Computed in 32 bits, so -32768 / -1 does not overflow: it gives 32768, which is cut to
      // 0x8000. With 0xF6 as -10, a division by 3 gives -3, byte 253, and the remainder is -1,
      // byte 255.
      v = op == "/" ? sa / sb : sa % sb; // truncated; the remainder keeps the dividend's sign
    } else {
      v = static_cast<int32_t>(op == "/" ? a / b : a % b);
    }
    return {Cut(v, c), c};
  }

  std::mt19937 random_;
};

using FoldingOracleTest = SemaTest;

TEST_F(FoldingOracleTest, RandomConstantExpressionsFoldToTheReferenceValueAndClass) {
  constexpr int kBatches = 20;
  constexpr int kPerBatch = 150;
  // One generator with a fixed seed serves all batches, so a run can be repeated. An added or
  // moved draw changes every case after it.
  Generator generator(20240611);
  int compared = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    if (batch)
      Restart();
    belowErrorLimit_ = true;
    std::vector<Generated> cases;
    std::string body;
    std::string zeroDivisions; // error 34 where the folder meets them: once per position
    for (int i = 0; i < kPerBatch; ++i) {
      cases.push_back(generator.Expression(4));
      // Each expression becomes a statement on its own line, so a diagnostic's line identifies its
      // case.
      body += cases.back().text + ";\n";
      std::vector<size_t> shown;
      for (size_t at : cases.back().zeroDivisions)
        if (shown.empty() || shown.back() != at)
          shown.push_back(at);
      for (size_t at : shown)
        zeroDivisions += " 2:34@" + std::to_string(i + 2) + ":" + std::to_string(at + 1);
    }
    ASSERT_TRUE(Compile(Body(body))) << CapturedText();
    // Stops the test when a statement is lost, since the loop below pairs statements and cases by
    // index.
    ASSERT_EQ(statements_.size(), cases.size()) << CapturedText();
    for (size_t i = 0; i < cases.size(); ++i) {
      const Value& v = cases[i].value;
      std::string expected = "#" + std::to_string(v.v) + "/" + std::to_string(v.c);
      EXPECT_EQ(statements_[i].tree, expected) << cases[i].text;
      ++compared;
    }
    std::string reported;
    for (const Diagnostic& d : Diagnostics()) {
      // The generator does not predict these two warnings, so they are skipped. Other numbers stay
      // in the string, and an unexpected one makes the comparison fail.
      if (d.number == 249 || d.number == 250) // the constant tests of conditionals
        continue;
      reported += " " + std::to_string(d.level) + ":" + std::to_string(d.number) + "@" +
                  std::to_string(d.line) + ":" + std::to_string(d.column);
    }
    EXPECT_EQ(reported, zeroDivisions);
  }
  // Guards against the loops passing without having compared anything.
  EXPECT_EQ(compared, kBatches * kPerBatch);
}

// ---- the rules, one snippet each

class FoldingTest : public SnippetTest {};

TEST_P(FoldingTest, FoldsAsTheRulesSay) {
  Check();
}

// Each row gives a name, the source, the diagnostics and one tree per statement. Trees show the
// operator number and its operands, constants as "#value/class", and an immediate operand directly
// behind the operator. Subtracting a byte constant becomes adding its complement: c - 3 is c plus
// 253. The range test c < 8 becomes a zero test of c & 248, since 248 has every bit above the low
// three, and ul % 8 keeps ul & 7. An l >= 0 condition reuses the sign test of l < 0 with its
// branches exchanged.
const SnippetCase kFoldingCases[] = {
    {"ByteAndWordArithmetic",
     Body("200 + 100; (long)200 + 100; (signed char)0xF6 / 3;\n"
          "(signed char)0xF6 % 3; (long)0x8000 / (long)-1;"),
     "",
     {"#44/3", "#300/4", "#253/2", "#255/2", "#32768/4"}},
    {"DivisionByZero",
     Body("c / 0; 0 / c; 5 % 0;"),
     "2:34@2:1 2:34@2:15",
     {"#0/3", "#0/3", "#0/2"}},
    {"MultiplyByShifts",
     Body("c * 6; c * 8; c * 7; c * 255; l * 8; l * 200; l * 0xFFF0;"),
     "",
     {"(123 (98 (123 (39 c))))", "(125 c)", "(111 (125 (39 c)))", "(144 c #255/3)", "(183 l #3/3)",
      "(146 #200/3 l)", "(147 #240/3 l)"}},
    {"ByteProducts",
     Body("(long)c * (long)c; (long)sc * (long)sc; l * (long)c; (long)sc * 200;"),
     "",
     {"(148 c c)", "(149 sc sc)", "(146 c l)", "(147 sc #200/4)"}},
    {"ImmediateForms",
     Body("c + 3; c - 3; c & 3; c | 3; c ^ 3; 3 - c;"),
     "",
     {"(95#3 c)", "(95#253 c)", "(101#3 c)", "(106#3 c)", "(115#3 c)", "(111 #3/3 c)"}},
    {"ByteWithWord",
     Body("ul + 5; ul - 3; ul - 300; ul + 0xFFF0;"),
     "",
     {"(96 #5/3 ul)", "(97 #253/3 ul)", "(112 ul #300/5)", "(97 #240/3 ul)"}},
    {"IncrementsAndIdentities",
     Body("c + 1; l + 1; c - 1; ul - 1; c + 0; c * 1; c * 0; c | 0;"),
     "",
     {"(93 c)", "(94 l)", "(109 c)", "(110 ul)", "c", "c", "#0/3", "c"}},
    {"NegationsCancel",
     Body("-(-l); -(l - ul); c + -c; 0 - c;"),
     "",
     {"l", "(112 ul l)", "(111 c c)", "(178 c)"}},
    {"ShiftsByConstants",
     Body("c >> 2; sc >> 2; c << 9; ul >> 2; l << 16; c >> 0;"),
     "",
     {"(131 c)", "(121 sc)", "#0/3", "(185 ul #2/3)", "#0/4", "c"}},
    {"UnsignedDivisionAndRemainderByPowers",
     Body("c / 8; c % 8; ul / 8; ul % 8; c / 3;"),
     "",
     {"(132 c)", "(101#7 c)", "(185 ul #3/3)", "(103 ul #7/5)", "(151 c #3/3)"}},
    {"ComparisonsWithZeroAndOne",
     Body("c == 0; l == 0; l == 1; l == 0xFFFF; 0 < ul; 1 >= c;"),
     "",
     {"(174 c)", "(175 l)", "(175 (110 l))", "(175 (94 l))", "(177 ul)", "(174 (130 c))"}},
    {"UnsignedByteRangeTests",
     Body("c < 8; 7 >= c; c >= 2; c < 2; 3 >= c;"),
     "",
     {"(174 (101#248 c))", "(174 (101#248 c))", "(176 (130 c))", "(174 (130 c))",
      "(174 (101#252 c))"}},
    {"MaskedEquality",
     Body("(c & 4) == 4; (c & 4) == 5; (c & 6) == 6;"),
     "",
     {"(176 (101#4 c))", "#0/0", "(142 (101#6 c) #6/3)"}},
    {"ExtendedByteComparisons",
     Body("(long)sc == 0xFFF0; (long)sc < 5; (long)c == 300; (long)c >= 5;"),
     "1:248@2:41",
     {"(142 sc #240/2)", "(158 sc #5/2)", "#0/0", "(156 (225 c) #5/4)"}},
    {"LogicalNotLayers",
     Body("!!c; !(!(!c)); !(c == u);"),
     "",
     {"(176 c)", "(174 c)", "(176 (116 c u))"}},
    {"StaticAddressesForConstantOffsets",
     Body("a[3]; la[1]; *(a + 2); &a[2]; sa[1].y; &s.y; *&a[2]; s.y;"),
     "",
     {"@a+3", "@la+2", "@a+2", "&a+2", "@sa+7", "&s+1", "@a+2", "(. s +1 direct)"}},
    {"OffsetsOfLiterals", Body("\"abc\" + 1; \"abc\" - 1;"), "", {"\"abc\"+1", "\"abc\"+-1"}},
    {"TheAutomaticVariableIsPushedLast", Body("av + c; c + av;"), "", {"(98 c av)", "(98 c av)"}},
    {"CompoundAssignments",
     Body("c += 1; c -= 1; c *= 1; c %= 1; c += 5; c -= 5; l += 5; l -= 5; l += c;\n"
          "l *= 8; l *= 200; ul /= 8; ul %= 8; c <<= 9; l <<= 16; c *= 4; c *= 6;"),
     "",
     {"(234 c)", "(236 c)", "c", "(=2 c #0/3)", "(=95#5 c)", "(=95#251 c)", "(=96m l #5/3)",
      "(=97m l #251/3)", "(=96m l c)", "(=183 l #3/3)", "(=146m l #200/3)", "(=185 ul #3/3)",
      "(=103 ul #7/5)", "(=2 c #0/3)", "(=2 l #0/4)", "(=124#0 c)", "(=123#0 (98 (123 (39 c))))"}},
    {"CompoundDivisionByZeroStoresZero",
     Body("c /= 0; c &= 0; c |= 0;"),
     "2:34@2:1",
     {"(=2 c #0/3)", "(=2 c #0/3)", "c"}},
    // Shifts would round a negative dividend down where the division truncates.
    {"ASignedCompoundDivisionStaysADivision",
     Body("sc /= 4; l /= 2; c /= 4;"),
     "",
     {"(=150 sc #4/2)", "(=152 l #2/4)", "(=131#0 c)"}},
    {"TestsOfConditionals",
     Body("!c ? l : ul; (l < 0) ? c : u; (l >= 0) ? c : u; l ? c : u; (c == u) ? l : ul;"),
     "",
     {"(? c ul l)", "(? (101#128 (76 l)) c u)", "(? (101#128 (76 l)) u c)", "(? (107 l) c u)",
      "(? (116 c u) ul l)"}},
};

// The case's name becomes the test's name, so it must be unique in its table and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, FoldingTest, ::testing::ValuesIn(kFoldingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A separate class, so that its table is run under its own name; the checking itself is the
// fixture's Check, as for the folding rules.
class FixedComparisonTest : public SnippetTest {};

TEST_P(FixedComparisonTest, GiveTheirOutcomeWithWarning248) {
  Check();
}

// Each comparison's outcome is fixed by the range of its non-constant operand.
const SnippetCase kFixedComparisons[] = {
    {"UnsignedByteAtLeastZero", Body("c >= 0;"), "1:248@2:1", {"#1/0"}},
    {"UnsignedByteAtMost255", Body("255 >= c;"), "1:248@2:1", {"#1/0"}},
    {"UnsignedByteBelowZero", Body("c < 0;"), "1:248@2:1", {"#0/0"}},
    {"SignedByteAtMost127", Body("127 >= sc;"), "1:248@2:1", {"#1/0"}},
    {"SignedByteBelowTheLeast", Body("sc < -128;"), "1:248@2:1", {"#0/0"}},
    {"SignedWordAtLeastTheLeast", Body("l >= (long)0x8000;"), "1:248@2:1", {"#1/0"}},
    {"UnsignedWordAtMostTheMost", Body("0xFFFF >= ul;"), "1:248@2:1", {"#1/0"}},
    {"UnsignedWordBelowZero", Body("ul < 0;"), "1:248@2:1", {"#0/0"}},
    {"ExtendedSignedByteAndLargeWord",
     Body("(long)sc >= 200; (long)sc >= -200; 200 >= (long)sc; -200 >= (long)sc;"),
     "1:248@2:7 1:248@2:24 1:248@2:36 1:248@2:53",
     {"#0/0", "#1/0", "#1/0", "#0/0"}},
    {"ExtendedUnsignedByteAndLargeWord",
     Body("(long)c >= 300; 300 >= (long)c; (long)c < 0;"),
     "1:248@2:7 1:248@2:17 1:248@2:39",
     {"#0/0", "#1/0", "#0/0"}},
    {"ZeroExtendedUnsignedComparisons",
     Body("(unsigned long)c >= 300; (unsigned long)c < 5;"),
     "1:248@2:16",
     {"#0/0", "(159 c #5/3)"}},
    {"TheSameOperandsWithoutFixedOutcome",
     Body("sc >= 127; c < 255; l < 0x7FFF;"),
     "",
     {"(154 sc #127/2)", "(159 c #255/3)", "(160 l #32767/4)"}},
};

// The last row is the counterpart of the others: sc >= 127 still holds for 127, and c < 255 fails
// for 255, so these comparisons stay in the tree and give no warning.
INSTANTIATE_TEST_SUITE_P(Ranges, FixedComparisonTest, ::testing::ValuesIn(kFixedComparisons),
                         [](const auto& info) { return std::string(info.param.name); });

// The value equals 2 to the power plus the distance: 7 is 8 - 1 and 9 is 8 + 1. Where both forms
// fit, as for 3, the lower power is taken, 2 + 1. The value 1 is given as 2 - 1. With no match
// both results are 0, also for 0xFFFF, whose power 16 lies beyond a 16-bit value.
TEST(FindPowerOfTwoTest, NamesThePowerAndTheDistanceOfOne) {
  const struct {
    uint16_t value;
    int power;
    int delta;
  } cases[] = {{0, 0, 0},        {1, 1, -1},      {2, 1, 0},      {3, 1, 1},  {4, 2, 0},
               {5, 2, 1},        {6, 0, 0},       {7, 3, -1},     {9, 3, 1},  {0x8000, 15, 0},
               {0x7FFF, 15, -1}, {0x8001, 15, 1}, {0xFFFF, 0, 0}, {100, 0, 0}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, so a call that leaves the distance unwritten fails even
    // in the rows that want 0.
    int delta = 99;
    EXPECT_EQ(FindPowerOfTwo(c.value, &delta), c.power) << c.value;
    EXPECT_EQ(delta, c.delta) << c.value;
  }
}

} // namespace
} // namespace modcomp_test
