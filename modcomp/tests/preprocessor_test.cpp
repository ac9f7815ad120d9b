// The preprocessor: macros with parameters, stringizing and pasting, conditional blocks, the
// directives' errors, include files by both forms, and the macros defined by option.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "modcomp/tests/token_fixture.h"

namespace modcomp_test {
namespace {

// Feeds models with directives and macros to the token reader and compares the tokens, message
// numbers and worst level that come out. Short sources are written in tables; texts that depend on
// exact line ends, on other files or on great length are kept as files in the folder named here.
// The tests at the end look further, at message layout, token positions, the list of opened files
// and the memory used. Options do not survive a Restart, so a test that reads more than once sets
// its include folder again each time.
const std::string kData = NEXORA_TEST_DATA "/lexer";

using DirectiveTest = SourceCaseTest;

TEST_P(DirectiveTest, GivesItsTokensAndMessages) {
  Check();
}

// A count of zero gives an empty text. The constants below are built with this at start-up.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}
// U is not defined, so every block is read rather than skipped. The 33rd #ifndef is refused with
// 258 and opens nothing, which is why only 32 #endif follow; one more would add message 11.
const std::string kDeepNesting = Repeat("#ifndef U\n", 33) + "z\n" + Repeat("#endif\n", 32);
// One piece of 1,030 characters is used as a macro name, a body and an argument. It is too long
// for each of them, but the message differs: 16 for the name and the argument, 17 for the body.
const std::string kLong(1030, 'n');
const std::string kLongName = "#define " + kLong + " 1\nz";
const std::string kLongPiece = "#define B " + kLong + "\nz";
const std::string kLongArgument = "#define P(a) a\nP(" + kLong + ") z";

// Some rows keep pointers into the strings defined above. Objects in one source file are
// initialized in the order of their definition, so those strings must stay above this table. A
// token is written as its number and text, with the value after "=" for numbers. In
// ArgumentsExpandWhenRead, f(f(1)) first turns the inner call into 1*2 and then appends the outer
// *2, giving 1*2*2.
const SourceCase kDirectives[] = {
    {"ObjectLike", "#define N 10\nN+N", "30:10=10 15:+ 30:10=10", "", 0},
    {"FunctionLike", "#define SQ(a) ((a)*(a))\nSQ(x+1)",
     "25:( 25:( 32:x 15:+ 30:1=1 26:) 17:* 25:( 32:x 15:+ 30:1=1 26:) 26:)", "", 0},
    {"BlankBeforeParenthesisIsObjectLike", "#define F (a)\nF(b)", "25:( 32:a 26:) 25:( 32:b 26:)",
     "", 0},
    {"CallOverLines", "#define P(a,b) a-b\nP(1,\n  2 /* c */ )", "30:1=1 16:- 30:2=2", "", 0},
    {"NameWithoutCallStaysAWord", "#define P(a) a\nP + 1", "32:P 15:+ 30:1=1", "", 0},
    {"StringizeEscapesQuotesAndBackslashesInLiterals", "#define S(x) #x\nS(a \"b\\\"c\" '\\'')",
     "31:a \"b\\\\\"c\" '\\\\''", "", 0},
    {"PasteJoinsParameters", "#define CAT(a,b) a ## b\nCAT(x, 1) CAT(y,z)", "32:x1 32:yz", "", 0},
    {"PasteInObjectLikeBody", "#define XY x ## y\nXY", "32:xy", "", 0},
    {"SelfReferenceExpandsOnce", "#define x x + 1\nx", "32:x 15:+ 30:1=1", "", 0},
    {"ArgumentsExpandWhenRead", "#define f(a) a*2\nf(f(1))", "30:1=1 17:* 30:2=2 17:* 30:2=2", "",
     0},
    {"Undef", "#define A 1\n#undef A\nA", "32:A", "", 0},
    {"UndefOfNoMacro", "#undef B\nx", "32:x", "256", 1},
    {"NestedAndSkippedConditionals",
     "#define D\n#ifdef D\na\n#ifndef D\nb\n#else\nc\n#endif\n#else\nd\n#ifdef D\ne\n#else\ng\n"
     "#endif\n#endif\nf",
     "32:a 32:c 32:f", "", 0},
    {"SkippedRegionIgnoresDirectives",
     "#ifdef U\n#define X 1\n#error \"no\"\n#include \"nothere.h\"\n#pragma "
     "bogus\n#frob\n#endif\nX",
     "32:X", "", 0},
    {"IfElifLineRefusedEvenWhenSkipped", "#ifdef U\n#if 1\n#elif 2\n#line 3\n#endif\nz", "32:z",
     "299 299 299", 3},
    {"ElseTwice", "#ifdef U\n#else\na\n#else\nb\n#endif\nz", "32:a 32:b 32:z", "259", 3},
    {"EndifWithoutIfdef", "#endif\n#else\nz", "32:z", "11 11", 3},
    {"NestingDeeperThan32", kDeepNesting.c_str(), "32:z", "258", 3},
    {"ConditionalOpenAtTheEnd", "a\n#ifdef U\nz", "32:a", "255", 3},
    {"Error", "#error \"stop here\"\nz", "32:z", "0", 3},
    {"Warning", "#warning \"careful\"\nz", "32:z", "0", 1},
    {"ErrorNeedsAString", "#error stop\nz", "32:z", "18", 3},
    {"UnknownDirective", "#frob x\nz", "32:z", "18", 3},
    {"ExtraTokens", "#ifdef A B\n#endif x\nz", "32:z", "19 19", 3},
    {"ExtraTokensInsideASkippedBlock", "#ifdef A\n#ifdef B x\n#else y\n#endif z\n#endif\nz", "32:z",
     "", 0},
    {"EmptyDirective", "#\n  #  \nz", "32:z", "", 0},
    {"TooManyParameters", "#define P(a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q) 1\nz", "32:z", "260", 3},
    {"MacroNameTooLong", kLongName.c_str(), "32:z", "16", 3},
    {"BodyPieceTooLong", kLongPiece.c_str(), "32:z", "17", 3},
    {"ArgumentTooLong", kLongArgument.c_str(), nullptr, "16", 3},
    {"ParameterTwice", "#define P(a,a) 1\nz", "32:z", "261", 3},
    {"BadParameterList", "#define P(a b) 1\nz", "32:z", "18", 3},
    {"WrongArgumentCount", "#define P(a,b) a\nP(1) z", "32:z", "262", 3},
    {"InputEndsInArguments", "#define P(a) a\nP(1, (", "32:P", "21", 3},
    {"DirectiveInsideArguments", "#define P(a,b) a b\nP(1,\n#define Q 3\n2)", nullptr, "10", 4},
    {"MacroDefinedTwice", "#define R 1\n#define R 2\nR", "30:1=1", "314", 2},
    {"HashNeedsAParameter", "#define H(a) # b\nz", "32:z", "18", 3},
    {"PasteAtTheStart", "#define H(a) ## a\nz", "32:z", "18", 3},
    {"PredefinedMacros",
     "#ifdef _MDC5\na\n#endif\n#ifdef _MDC_VERSION_50101\nb\n#endif\n_MDC5() _MDC5",
     "32:a 32:b 32:_MDC5", "", 0},
    {"IncludeNeedsAName", "#include nothing\nz", "32:z", "18", 3},
    {"UnclosedAngleInclude", "#include <abc\nz", "32:z", "18", 3},
    // An empty name is refused on its own line; the rest of the model is read on.
    {"EmptyIncludeName", "#include \"\"\nz\n#include <>\ny", "32:z 32:y", "18 18", 3},
};
INSTANTIATE_TEST_SUITE_P(Preprocessor, DirectiveTest, ::testing::ValuesIn(kDirectives),
                         [](const auto& info) { return std::string(info.param.name); });

using DirectiveFileTest = SourceCaseTest;

// Most of these files end with "int a;". Its tokens show that reading resumed at the right place
// once the skipping or the comment was over.
TEST_P(DirectiveFileTest, GivesItsTokensAndMessages) {
  CheckFixture();
}

// Model files of the lexer's test data.
const SourceCase kDirectiveFiles[] = {
    // The directive that ends the skipping opens a comment that goes on over its line end.
    {"CommentAfterEndifThatEndsSkipping", "endif_opens_comment.kx", "57:int 32:a 2:;", "", 0},
    {"CommentAfterElseThatEndsSkipping", "else_opens_comment.kx", "57:int 32:a 2:;", "", 0},
    {"UnclosedCommentAfterEndifThatEndsSkipping", "endif_opens_unclosed_comment.kx", "", "6", 3},
    {"TextAfterEndifThatEndsSkipping", "endif_with_text.kx", "57:int 32:a 2:;", "19", 3},
    {"TextAfterElseThatEndsSkipping", "else_with_text.kx", "57:int 32:a 2:;", "19", 3},
    {"CommentOpenedByASkippedDefine", "skipped_define_opens_comment.kx", "57:int 32:a 2:;", "", 0},
    // Between a macro's name and its '(' it is undefined, then undefined and defined anew.
    {"UndefBetweenNameAndParenthesis", "undef_before_parenthesis.kx",
     "32:fu 25:( 30:1=1 26:) 2:; 30:2=2 15:+ 30:2=2 2:;", "", 0},
};
INSTANTIATE_TEST_SUITE_P(Preprocessor, DirectiveFileTest, ::testing::ValuesIn(kDirectiveFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TokenTest, BodiesLongerThanASegmentKeepTheirTokensApart) {
  // Two bodies of 400 words each, 1,200 characters: longer than one segment holds.
  TokenRun run = ReadFile(kData + "/long_macro_bodies.kx");
  // Each repeated item starts with a blank, while the compact form has none at its front, so the
  // first blank is cut off. A word lost or joined with its neighbour where two segments meet would
  // change the 400 items on either side of c.
  std::string words = Repeat(" 32:ab", 400);
  EXPECT_EQ(Compact(run), words.substr(1) + " 32:c" + words);
  EXPECT_EQ(run.messages, "") << CapturedText();
}

TEST_F(TokenTest, ANulInAnArgumentEndsTheCopyOfItsSegment) {
  // The argument's copy in the expansion ends at its NUL, the blank after it with it.
  TokenRun run = Read(std::string("#define F(x) x##y x z\nF(a") + '\0' + "b) w");
  EXPECT_EQ(Compact(run), "32:ay 32:a 32:z 32:w");
  EXPECT_EQ(run.messages, "");
}

TEST_F(TokenTest, ExpansionWithoutEndStopsAsRunningOutOfMemoryWould) {
  // A macro named in another's argument is expanded anew, without end; arguments that double
  // at every level would take for ever.
  for (const char* file : {"self_in_argument.kx", "doubling_arguments.kx"}) {
    // Each file needs a fresh state, since the memory total and the captured messages of the first
    // run would otherwise count towards the second.
    Restart();
    TokenRun run = ReadFile(kData + "/" + file);
    EXPECT_TRUE(run.aborted) << file;
    EXPECT_EQ(run.messages, "341") << file << CapturedText();
    // The limit is 64 MiB. It proves that the expansion is stopped by a bound of the compiler's
    // own, long before the machine's memory is used up.
    EXPECT_LT(gState.memory.totalBytes, 64u << 20) << file;
  }
}

TEST_F(TokenTest, ErrorAndWarningTextsAreTheDirectivesStrings) {
  Read("#warning \"look here\"\n#error \"stop here\"\n");
  std::string text = CapturedText();
  // The layout is checked to the blank: the severity is padded so that the file names line up, the
  // model's name is in upper case, and the directive's string stands on an indented line of its
  // own.
  EXPECT_NE(text.find("Warning: MODEL.KX    1(  1):\n        look here\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("Error:   MODEL.KX    2(  1):\n        stop here\n"), std::string::npos)
      << text;
}

TEST_F(TokenTest, MacroTokensReportWhereTheMacroWasUsed) {
  TokenRun run = Read("#define PAIR(a) a, a\n  x PAIR(\n1)");
  std::vector<std::string> expected = {"32\tx\tmodel.kx\t2\t3", "30\t1\tmodel.kx\t2\t5\t=1",
                                       "5\t,\tmodel.kx\t2\t5", "30\t1\tmodel.kx\t2\t5\t=1"};
  EXPECT_EQ(run.lines, expected);
}

// The option defines a macro that takes an empty argument list and has an empty body. USERX()
// therefore vanishes, USERX without parentheses stays a word, and #ifdef finds it defined.
TEST_F(TokenTest, MacroOfOptionDefineIsACallWithoutArguments) {
  ASSERT_EQ(MdcSetOptionString(OPT_DEFINE, "USERX"), 0);
  EXPECT_NE(MdcSetOptionString(OPT_DEFINE, "USERX"), 0) << "a second definition is refused";
  TokenRun run = Read("#ifdef USERX\nyes\n#endif\n#ifndef USERX\nno\n#endif\nUSERX() USERX");
  EXPECT_EQ(Compact(run), "32:yes 32:USERX");
  EXPECT_EQ(run.messages, "");
}

TEST_F(TokenTest, SourceGivesTheSameTokensInOneFileOrThroughIncludes) {
  ASSERT_EQ(MdcSetOptionString(OPT_INCLUDE, (kData + "/parts").c_str()), 0);
  TokenRun whole = ReadFile(kData + "/whole.kx");
  Restart();
  // The Restart removed the include folder along with the first run's state; without this line the
  // parts of the split model would not be found.
  ASSERT_EQ(MdcSetOptionString(OPT_INCLUDE, (kData + "/parts").c_str()), 0);
  TokenRun split = ReadFile(kData + "/split.kx");
  EXPECT_EQ(split.messages, "") << CapturedText();
  EXPECT_EQ(Compact(whole), "57:int 32:a 2:; 32:b 32:b 32:c 2:; 57:int 32:d 2:; 57:int 32:e 2:;");
  EXPECT_EQ(Compact(split), Compact(whole));
  // The upper-cased "BODY.H" opened Body.h; the files are numbered in the order opened.
  std::vector<std::string> names;
  // Each entry joins the file's number, its kind and its base name. The model comes first, then
  // the two system headers that are read before it, then the includes.
  for (const FileRecord* r = gState.input.files; r; r = r->next)
    names.push_back(std::to_string(r->index) + r->kind + BaseNameOf(r->fullPath));
  std::vector<std::string> expected = {"1Asplit.kx", "2Scorvane.h", "3Smodnvlen.h",
                                       "4Ihead.h",   "5IBody.h",    "6Itail.h"};
  EXPECT_EQ(names, expected);
}

TEST_F(TokenTest, AngleIncludesComeFromTheSystemFolderInAnyCase) {
  TokenRun run = Read("#include <MODNVLEN.H>\nz");
  // Stops the test if nothing was read, as the last line is taken below. Every token before that
  // one must come from the header.
  ASSERT_FALSE(run.lines.empty());
  for (size_t i = 0; i + 1 < run.lines.size(); ++i)
    EXPECT_EQ(Fields(run.lines[i])[2], "modnvlen.h") << run.lines[i];
  EXPECT_EQ(Fields(run.lines.back())[1], "z");
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(gState.input.lastFile->kind, 'S');
  EXPECT_STREQ(gState.input.lastFile->baseName, "modnvlen.h");
}

TEST_F(TokenTest, The255thInputFileIs44) {
  // The model and the two system headers take three records; 251 includes fill the list.
  std::string model;
  // The files are f0.h to f251.h, one more than fits. With three records already taken, f250.h
  // gets the 254th and last, and f251.h is the one refused.
  for (int i = 0; i < 252; ++i) {
    std::string name = "f" + std::to_string(i) + ".h";
    folder_.Write(name, "x" + std::to_string(i) + "\n");
    model += "#include \"" + folder_.Path(name) + "\"\n";
  }
  TokenRun run = Read(model + "z\n");
  EXPECT_EQ(run.messages, "44");
  EXPECT_EQ(run.worstLevel, MSG_SEVERE);
  EXPECT_EQ(gState.input.fileCount, kMaxFileRecords);
  // Each include that was opened gave one word, and the last is x250 because the numbering starts
  // at 0. The z at the end of the model is missing: the severe message ended the reading.
  ASSERT_EQ(run.lines.size(), 251u);
  EXPECT_EQ(Fields(run.lines.back())[1], "x250");
}

TEST_F(TokenTest, OnlyRegularFilesAreReadAsIncludes) {
  // A device, a folder (the test data's "sub") and a FIFO that no one writes to.
  ASSERT_EQ(mkfifo(folder_.Path("pipe.h").c_str(), 0600), 0);
  // The FIFO is in the test's own folder, whose path is not known beforehand, so this model has to
  // be written here, while the other two are files of the test data.
  folder_.Write("include_fifo.kx", "#include \"" + folder_.Path("pipe.h") + "\"\nint a;\n");
  for (std::string model : {kData + "/include_device.kx", kData + "/include_folder.kx",
                            folder_.Path("include_fifo.kx")}) {
    Restart();
    ASSERT_EQ(MdcSetOptionString(OPT_INCLUDE, kData.c_str()), 0);
    TokenRun run = ReadFile(model);
    EXPECT_EQ(run.messages, "297") << model << CapturedText();
    EXPECT_EQ(run.worstLevel, MSG_SEVERE) << model;
    EXPECT_NE(CapturedText().find("Cannot open the include file"), std::string::npos) << model;
  }
}

// A refused include: the model's name matters as well as its text, because a file may not include
// itself.
struct IncludeCase {
  const char* name;
  const char* model; // in the data folder
  const char* source;
  const char* messages;
  int level;
  const char* insert; // a text the message shows
};
void PrintTo(const IncludeCase& c, std::ostream* out) {
  *out << c.name;
}

class IncludeTest : public TokenTest, public ::testing::WithParamInterface<IncludeCase> {};

TEST_P(IncludeTest, IsRefused) {
  const IncludeCase& c = GetParam();
  // Makes the test data a place to search, so that names such as "sub/inner.h" in the rows are
  // found.
  ASSERT_EQ(MdcSetOptionString(OPT_INCLUDE, kData.c_str()), 0);
  TokenRun run = Read(c.source, c.model);
  EXPECT_EQ(run.messages, c.messages) << CapturedText();
  EXPECT_EQ(run.worstLevel, c.level);
  EXPECT_NE(CapturedText().find(c.insert), std::string::npos) << CapturedText();
}

// The second and fourth rows name the same file, yet trailing text gives 19 alone and not 298: the
// rest of the line is checked before the file is read. A missing file is the only severe case
// here. Its name is shown as written, while 298 shows names in upper case.
const IncludeCase kIncludes[] = {
    {"ItselfIs298", "self.kx", "#include \"self.kx\"\n", "298", 3, "SELF.KX is already"},
    {"SameBaseNameIs298", "model.kx", "#include \"sub/inner.h\"\n", "298", 3, "INNER.H"},
    {"MissingIs297", "model.kx", "#include \"absent.h\"\nz\n", "297", 4, "include file absent.h"},
    {"TrailingTextIs19", "model.kx", "#include \"sub/inner.h\" x\nz\n", "19", 3, "[MDC#19]"},
};
INSTANTIATE_TEST_SUITE_P(Preprocessor, IncludeTest, ::testing::ValuesIn(kIncludes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace modcomp_test
