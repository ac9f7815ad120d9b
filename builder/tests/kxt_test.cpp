// The interface table reader and model: every record kind from fixture files, malformed
// records with their messages, continuation and comment rules, and what the model derives.
#include "builder/model/kxt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/model/xif_file.h"
#include "builder/tests/test_support.h"
#include "platform/tests/scratch_folder.h"

namespace {

using builder_test::DataPath;
using builder_test::Lines;
using builder_test::RecordingConsole;

TEST(KxtReader, ReadsModelA) {
  RecordingConsole console;
  CKxt kxt(&console);
  const std::string path = DataPath("model_a.kxt");
  ASSERT_TRUE(kxt.Read(path.c_str()));
  EXPECT_EQ(kxt.GetVersion(), 2002);
  const std::vector<builder_test::Line> lines = console.Take();
  // The expected lines are built at run time because they hold the path of the data folder. Type
  // 128 has none of the low four bits, so neither line counts as a problem.
  const std::vector<builder_test::Line> traced = {{128, "Reading type info file " + path},
                                                  {128, "Read file " + path}};
  EXPECT_EQ(lines, traced) << "two trace lines and no problem";

  ASSERT_EQ(kxt.nvs.GetCount(), 2);
  const CKxt::CNv& nvoB = kxt.nvs.GetAt(1);
  EXPECT_EQ(nvoB.index.Get(), 1);
  EXPECT_EQ(nvoB.name.Get(), "nvoB");
  EXPECT_EQ(nvoB.typeName.Get(), "MyStruct");
  EXPECT_TRUE(nvoB.persistent.Get());
  EXPECT_TRUE(nvoB.output.Get());
  EXPECT_EQ(nvoB.service.Get(), CKxt::serviceAcknowledged);
  EXPECT_EQ(nvoB.selfDoc.Get(), "temp");
  EXPECT_EQ(nvoB.key.Get(), 2u);
  EXPECT_TRUE(nvoB.authConfigurable.Get());
  EXPECT_EQ(nvoB.maxRate.Get(), 5);
  EXPECT_EQ(nvoB.meanRate.Get(), 0);
  EXPECT_EQ(kxt.nvs.GetAt(0).selfDoc.Get(), "") << "an empty quoted token is a value";
  // IsSet(false) can be asked of an attribute that has no value, where Get would raise
  // CKawException.
  EXPECT_FALSE(nvoB.declaredType.IsSet(false));

  ASSERT_EQ(kxt.mts.GetCount(), 1);
  EXPECT_EQ(kxt.mts.GetAt(0).name.Get(), "tagX");
  EXPECT_FALSE(kxt.mts.GetAt(0).nonBindable.Get());

  ASSERT_EQ(kxt.types.GetCount(), 1);
  const CKxt::TypeElement& top = kxt.types.GetAt(0).elements.GetAt(0);
  EXPECT_EQ(top.name.Get(), "*");
  EXPECT_EQ(top.kind.Get(), CKxt::kxStruct);
  EXPECT_EQ(top.scope.Get(), -1) << "no scope group: the defaults";
  EXPECT_EQ(top.typeIndex.Get(), -1);
  EXPECT_EQ(top.refSnvtIndex.Get(), 0);
  // A failed count ends the test here, before GetAt is asked for members that are not there.
  ASSERT_EQ(top.members.GetCount(), 3);
  EXPECT_EQ(top.members.GetAt(1).name.Get(), "b");
  EXPECT_EQ(top.members.GetAt(1).offset.Get(), 1);
  EXPECT_EQ(top.members.GetAt(1).size.Get(), 3);
  EXPECT_FALSE(top.members.GetAt(1).scope.IsSet(false)) << "members never take the scope group";

  ASSERT_EQ(kxt.nvValues.GetCount(), 1);
  EXPECT_EQ(Lines(kxt.nvValues.GetAt(0).entries), (std::vector<std::string>{"128u", "5u"}));
  // Three members share two entries: the bit field at offset 1 lies in the byte of the one before
  // it, so it gets neither an entry nor a separator of its own.
  EXPECT_EQ(nvoB.initializer, "{128u, 5u}") << "the bit field at offset 1 takes no entry";
  EXPECT_EQ(kxt.nvs.GetAt(0).initializer, "");

  // The second number is the length of the whole list, nine bytes, which ApplyAliasInfo has to
  // keep right when it adds bytes.
  const std::vector<int> si(kxt.siData.begin(), kxt.siData.end());
  EXPECT_EQ(si, (std::vector<int>{0, 9, 1, 0, 1, 0, 0, 0, 0}));

  const KxtStatistics& s = *kxt.GetStatistics();
  EXPECT_EQ(s.typeCount, 1);
  EXPECT_EQ(s.inputNvs, 1);
  EXPECT_EQ(s.outputNvs, 1);
  EXPECT_EQ(s.persistentNvs, 1);
  EXPECT_EQ(s.hasUserTypes, 1);
  EXPECT_EQ(s.nvCount, 2);
  EXPECT_EQ(s.bindableMts, 1);
  EXPECT_EQ(s.mtCount, 1);
  // The remaining counters are checked by their sum: counts are not negative, so a sum of 0 means
  // that each is 0.
  EXPECT_EQ(s.configNvs + s.authenticatedNvs + s.polledInputNvs + s.polledOutputNvs +
                s.changeableNvs + s.nonBindableMts + s.readOnlyCps + s.cpCount + s.fbCount +
                s.reserved,
            0);
}

// This model covers what the first one lacks: properties that take their type from a variable,
// function blocks, and values that need converting to bytes.
TEST(KxtReader, ReadsPropertiesInheritanceBlocksAndValues) {
  RecordingConsole console;
  CKxt kxt(&console);
  ASSERT_TRUE(kxt.Read(DataPath("model_b.kxt").c_str()));
  EXPECT_EQ(console.TakeProblems(), std::vector<std::string>{});

  EXPECT_EQ(kxt.nvs.GetAt(0).service.Get(), CKxt::serviceUnacknowledged);
  // The value is split with the high byte first: 300 = 1 * 256 + 44.
  EXPECT_EQ(kxt.nvs.GetAt(1).initializer, "{1u, 44u}") << "300 as two bytes";
  EXPECT_EQ(kxt.nvs.GetAt(2).initializer, "'A'");
  EXPECT_EQ(kxt.nvs.GetAt(3).initializer, "255u") << "-1 modulo 256";

  ASSERT_EQ(kxt.cps.GetCount(), 2);
  const CKxt::CCp& minDelta = kxt.cps.GetAt(0);
  EXPECT_EQ(minDelta.name.Get(), "minDelta_0");
  EXPECT_EQ(minDelta.selfDoc.Get(), "0,,0\\x80,17,2;");
  EXPECT_EQ(minDelta.initializer, "{{0, 100u}, {0, 0}}");
  EXPECT_FALSE(minDelta.declaredType.IsSet(false)) << "it does not inherit its type";
  const CKxt::CCp& limit = kxt.cps.GetAt(1);
  EXPECT_EQ(limit.declaredType.Get(), "UCPT_limit");
  // For an inheriting property, typeName is replaced by the type of the variable, and the type
  // written in the record moves to declaredType. The property above does not inherit, so its
  // declaredType stays unset.
  EXPECT_EQ(limit.typeName.Get(), "SNVT_temp") << "the type of the first variable it applies to";

  ASSERT_EQ(kxt.fbs.GetCount(), 1);
  EXPECT_EQ(kxt.fbs.GetAt(0).internalName.Get(), "fbSensor");
  EXPECT_EQ(kxt.fbs.GetAt(0).externalName.Get(), "\"Sensor\"") << "the quotes stay";
  EXPECT_EQ(kxt.fbs.GetAt(0).profileName.Get(), "FP_demo_sensor");

  const CKxt::TypeElement& temp = kxt.types.GetAt(0).elements.GetAt(0);
  EXPECT_EQ(temp.scope.Get(), 0);
  EXPECT_EQ(temp.typeIndex.Get(), 39);
  EXPECT_EQ(temp.refSnvtIndex.Get(), 0);
  EXPECT_EQ(kxt.siData.GetCount(), 14) << "the bytes of every record, continued or not";

  const KxtStatistics& s = *kxt.GetStatistics();
  EXPECT_EQ(s.typeCount, 5);
  EXPECT_EQ(s.inputNvs, 2);
  EXPECT_EQ(s.outputNvs, 2);
  EXPECT_EQ(s.authenticatedNvs, 1);
  EXPECT_EQ(s.polledOutputNvs, 1);
  EXPECT_EQ(s.changeableNvs, 1);
  EXPECT_EQ(s.hasUserTypes, 1) << "$unsigned_long begins with no resource prefix";
  EXPECT_EQ(s.bindableMts, 1);
  EXPECT_EQ(s.nonBindableMts, 1);
  EXPECT_EQ(s.readOnlyCps, 1);
  EXPECT_EQ(s.cpCount, 2);
  EXPECT_EQ(s.fbCount, 1);
}

// A line that starts with # or ; is a comment even when blanks come first, and blank lines are
// skipped. Nothing is left to read, which counts as success.
TEST(KxtReader, ReadsAFileOfCommentsAsAnEmptyModel) {
  plat_test::ScratchFolder folder;
  RecordingConsole console;
  CKxt kxt(&console);
  ASSERT_TRUE(kxt.Read(folder.Write("c.kxt", "# header\n\n; note\n   \n  # indented\n").c_str()));
  // A file without a VERSION record is read by the rules of version 1000, which many of the short
  // texts in this file rely on.
  EXPECT_EQ(kxt.GetVersion(), 1000);
  EXPECT_EQ(kxt.nvs.GetCount() + kxt.types.GetCount() + kxt.siData.GetCount(), 0);
  EXPECT_EQ(kxt.GetStatistics()->nvCount, 0);

  CKxt empty(&console);
  ASSERT_TRUE(empty.Read(DataPath("empty.kxt").c_str()));
  EXPECT_EQ(empty.GetVersion(), 2002);
  // A model without variables can still have self-identification bytes, so this list must not be
  // taken as a sign that there are any.
  EXPECT_EQ(empty.siData.GetCount(), 7);
}

/// One file text, whether it reads, and the problem lines it reports ("%P" stands for the path).
struct ReadCase {
  const char* name;
  std::string text;
  // The result and the problem lines are independent: a dropped last line is reported although the
  // read succeeds, and a bad SISD byte fails the read without a line.
  bool result;
  std::vector<std::string> problems;
};

// Each search starts again at the front, so a path that itself held "%P" would never let the loop
// end.
std::string WithPath(std::string text, const std::string& path) {
  for (size_t at; (at = text.find("%P")) != std::string::npos;)
    text.replace(at, 2, path);
  return text;
}

const char* const kNv2002 = "VERSION 2 2\n"
                            "NV 0 a SNVT_temp 0 0 0 0 1 0 0 0 0 changeable:0 cp:0 \"\" key:1 "
                            "inheriting:0 auth-cfg:1 prio-cfg:1 svc-cfg:1 max-rate:0 ";

TEST(KxtReader, ReportsEachMalformedRecord) {
  const std::string nv = kNv2002;
  // A single NVI value may pass 255 because it can be spread over the bytes of its type, whereas
  // with a count of 2 or more each value has to fit one byte. A property's CPFS count is checked
  // just when the property inherits: "nvcount:x" passes for one and fails for the other.
  const ReadCase cases[] = {
      {"nv without mean-rate", nv + "\n", false, {"Error: %P seems malformed in line 2 [WZF#24]"}},
      {"nv complete", nv + "mean-rate:0\n", true, {}},
      {"nv with another key in place",
       nv + "max-rate:0\n",
       false,
       {"Error: %P seems malformed in line 2 [WZF#24]"}},
      {"record kinds in any case", "version 2 2\nMt 0 t 1\nmT 1 u 0\n", true, {}},
      {"mt bind not a flag",
       "VERSION 2 2\nMT 0 t 2\n",
       false,
       {"Error: %P seems malformed in line 2 [WZF#24]"}},
      {"cp without its key",
       "VERSION 2 2\nCP 0 c_0 SCPT_x 0 0 \"doc\"\n",
       false,
       {"Error: %P seems malformed in line 2 [WZF#24]"}},
      {"cp of version 1000 with five fields", "CP 0 c_0 SCPT_x 0 1\n", true, {}},
      {"fb without profile",
       "FB index:0 int:f ext:\"F\"\n",
       false,
       {"Error: %P seems malformed in line 1 [WZF#24]"}},
      {"nvi value over 255 with count 1", "NVI 0 1 300\n", true, {}},
      {"nvi value over 255 with count 2",
       "NVI 0 2 300\n",
       false,
       {"Error: %P seems malformed in line 1 [WZF#24]"}},
      {"nvi of the largest count with a value over 255",
       "NVI 0 2147483647 300\n",
       false,
       {"Error: %P seems malformed in line 1 [WZF#24]"}},
      {"cpi without count", "CPI 0\n", false, {"Error: %P seems malformed in line 1 [WZF#24]"}},
      {"type member of a bad kind",
       "VERSION 2 2\nTYPE T 6 0 1 0 0 * \\\nm 6 0 1 0 0 * \\\nn x 0 0 0 0 *\n",
       false,
       {"Error: %P seems malformed in line 4 [WZF#24]",
        "Error: %P seems malformed in line 4 [WZF#24]",
        "Error: %P seems malformed in line 4 [WZF#24]",
        "Error: %P seems malformed in line 4 [WZF#24]"}},
      {"type ends before its kind",
       "TYPE T\n",
       false,
       {"Error: %P seems malformed in line 1 [WZF#24]",
        "Error: %P seems malformed in line 1 [WZF#24]"}},
      {"type-idx missing after scope",
       "VERSION 2 2\nTYPE T 1 0 0 1 0 * scope:0 x\n",
       false,
       {"Error: %P seems malformed in line 2 [WZF#24]",
        "Error: %P seems malformed in line 2 [WZF#24]"}},
      {"sisd not hexadecimal", "SISD 00 zz\n", false, {}},
      {"version not a number", "VERSION 2 x\n", false, {}},
      {"unknown records skipped and counted",
       "VERSION 2 2\nWHATEVER 1 2 3\n\n# note\nMT 0 t x\n",
       false,
       {"Error: %P seems malformed in line 5 [WZF#24]"}},
      {"continued last line dropped",
       "VERSION 2 2\nMT 0 t 1 \\\n",
       true,
       {"Error: Unexpected end of type info file (%P) [WZF#25]"}},
      {"variables of version 1000 have no changeable flag",
       "NV 0 a SNVT_temp 0 0 0 0 1 0 0 0 0\n",
       false,
       // The text ends in the exception's own tag, so the line keeps that one alone.
       {"Error: Failure reading the type information file %P: An uninitialized property has "
        "been queried [BVK#4]"}},
      {"type naming itself",
       "VERSION 2 2\nTYPE T 7 0 0 0 0 T\nNV 0 a T 0 0 0 0 1 0 0 0 0 changeable:0 cp:0 \"\" key:1 "
       "inheriting:0 auth-cfg:1 prio-cfg:1 svc-cfg:1 max-rate:0 mean-rate:0\nNVI 0 1 5\n",
       false,
       {"Error: Failure reading the type information file %P: Type T nests deeper than 32 levels "
        "[BVK#6]"}},
      {"cpfs of a property that does not inherit",
       "VERSION 2 2\nCP 0 c_0 SCPT_x 0 0 \"\" key:1 inheriting:0\nCPFS name:c_0 key:1 index:0 "
       "nvcount:x nv:y\n",
       true,
       {}},
      {"cpfs of an inheriting property with a bad count",
       "VERSION 2 2\nCP 0 c_0 SCPT_x 0 0 \"\" key:1 inheriting:1\nCPFS name:c_0 key:1 index:0 "
       "nvcount:x\n",
       false,
       {}},
      {"cpns naming no variable", "VERSION 2 2\nCPNS name:n key:1 index:4 nvcount:0\n", false, {}},
  };
  plat_test::ScratchFolder folder;
  for (const ReadCase& c : cases) {
    RecordingConsole console;
    CKxt kxt(&console);
    // The same file is written anew for each case, and its path is needed before the expected
    // lines can be completed.
    const std::string path = folder.Write("case.kxt", c.text);
    EXPECT_EQ(kxt.Read(path.c_str()), c.result) << c.name;
    std::vector<std::string> problems = console.TakeProblems();
    std::vector<std::string> expected;
    for (const std::string& p : c.problems)
      expected.push_back(WithPath(p, path));
    EXPECT_EQ(problems, expected) << c.name;
  }
}

TEST(KxtReader, ReadsAPropertyOfAnArrayTypeAsOneValueAndAFamilyArrayAsOneValuePerElement) {
  // The compiler's form: the TYPE record carries the CP type's own array; a CP record's array
  // field counts only the values of a family declared as an array.
  RecordingConsole console;
  plat_test::ScratchFolder folder;
  CKxt kxt(&console);
  // CP 1 names SCPT_loc before its TYPE record appears, so a property may come before its type in
  // the file. The initializers must therefore not depend on the order of the records.
  ASSERT_TRUE(
      kxt.Read(folder
                   .Write("a.kxt", "VERSION 2 2\n\n"
                                   "CP 1 loc_1 SCPT_loc 0 0 \"\" key:7 inheriting:0\n\n"
                                   "TYPE SCPT_loc 0 0 0 0 3 * scope:0 type-idx:1 ref-snvt-idx:0\n\n"
                                   "CPI 1 3     \\\n'a' \\\n'b' \\\n'c'\n\n"
                                   "CP 2 locs_2 SCPT_loc 2 0 \"\" key:8 inheriting:0\n"
                                   "CPI 2 6     \\\n'd' 'e' 'f' 'g' 'h' 'i'\n\n")
                   .c_str()))
      << testing::PrintToString(console.Take());
  ASSERT_EQ(kxt.cps.GetCount(), 2);
  EXPECT_EQ(kxt.cps.GetAt(0).initializer, "{'a', 'b', 'c'}");
  // Two elements of three values use all six entries: the inner braces come from the array of the
  // type, the outer ones from the array field of the record.
  EXPECT_EQ(kxt.cps.GetAt(1).initializer, "{{'d', 'e', 'f'}, {'g', 'h', 'i'}}");
}

TEST(KxtReader, AFailedReadLeavesNoStatistics) {
  plat_test::ScratchFolder folder;
  RecordingConsole console;
  CKxt kxt(&console);
  ASSERT_FALSE(kxt.Read(folder.Write("a.kxt", std::string(kNv2002) + "\n").c_str()));
  // GetStatistics can be called after a failed read as well; it then points to counters that are
  // still 0.
  EXPECT_EQ(kxt.GetStatistics()->nvCount, 0);
  EXPECT_EQ(kxt.nvs.GetCount(), 0) << "the malformed record is not appended";
}

// The backslash and the line end vanish together: "ta" and "g 1" become "tag 1". A continued line
// that should start a new token needs a blank on one side of the break, as the second record has.
TEST(KxtReader, JoinsContinuedLinesWithoutASeparator) {
  plat_test::ScratchFolder folder;
  RecordingConsole console;
  CKxt kxt(&console);
  // A line continued right after a word joins the next line's text to that word.
  ASSERT_TRUE(kxt.Read(folder.Write("j.kxt", "MT 0 ta\\\ng 1\nMT 1 b \\\n  1\n").c_str()));
  ASSERT_EQ(kxt.mts.GetCount(), 2);
  EXPECT_EQ(kxt.mts.GetAt(0).name.Get(), "tag");
  EXPECT_EQ(kxt.mts.GetAt(1).name.Get(), "b");
}

/// A literal's bytes, NULs included.
template <size_t N> std::string Bytes(const char (&text)[N]) {
  // The array size is used because a string made from the pointer would end at the first NUL
  // inside the text. N includes the literal's own final NUL, so one is taken off.
  return std::string(text, N - 1);
}

TEST(KxtReader, ReadsTokensAtTheEdgesOfLinesQuotesAndTheFile) {
  // Each file holds one message tag; its name is the token under test.
  struct TokenCase {
    const char* name;
    std::string text;
    // A null tag also means that the read as a whole must fail, not just that no tag appears.
    const char* tag; // nullptr: no tag read
  };
  // Blanks inside quotes are trimmed at the ends, and the character behind the closing quote is
  // swallowed, so in "ab"x1 the flag is 1. A key is stripped just where its own field is expected:
  // bind:x in the place of the name is the name. A NUL hides the rest of its line, which does harm
  // when a required field stands there.
  const TokenCase cases[] = {
      {"CR LF line ends", "MT 0 t 1\r\n", "t"},
      {"last line without a line end", "MT 0 t 1", "t"},
      {"a lone CR inside a line", "MT 0 a\rb 1\n", "a\rb"},
      {"form feed ends a token before a blank", "MT 0 t\f 1\n", "t"},
      {"tabs between tokens", "\tMT\t0\tt\t1\t\n", "t"},
      {"quoted name with blanks trimmed", "MT 0 \"  a b  \" 1\n", "a b"},
      {"the character after a closing quote is dropped", "MT 0 \"ab\"x1\n", "ab"},
      {"an empty quoted name", "MT 0 \"\" 1\n", ""},
      {"a quote without its end takes the rest", "MT 0 \"a 1\n", nullptr},
      {"keyed fields", "MT index:0 name:n bind:1\n", "n"},
      {"a key that does not match is the bare value", "MT 0 bind:x yes\n", "bind:x"},
      {"a NUL ends the line's tokens", Bytes("MT 0 t 1\0 2 3\n"), "t"},
      {"a NUL before the last field", Bytes("MT 0 t\0 1\n"), nullptr},
      {"a continuation before the last line's end", "MT 0 \\\nt 1", "t"},
  };
  plat_test::ScratchFolder folder;
  for (const TokenCase& c : cases) {
    RecordingConsole console;
    CKxt kxt(&console);
    const bool read = kxt.Read(folder.Write("t.kxt", c.text).c_str());
    EXPECT_EQ(read, c.tag != nullptr) << c.name;
    // The name is looked at just when exactly one tag was read, as GetAt(0) needs an element.
    if (c.tag && read && kxt.mts.GetCount() == 1)
      EXPECT_EQ(kxt.mts.GetAt(0).name.Get(), c.tag) << c.name;
    else
      EXPECT_EQ(kxt.mts.GetCount(), 0) << c.name;
  }
}

TEST(KxtReader, ReportsAFileThatCannotBeOpened) {
  RecordingConsole console;
  CKxt kxt(&console);
  EXPECT_FALSE(kxt.Read("/no/such/file.kxt"));
  // The reason comes from the system's text for the error, and the message number follows it. A
  // file that cannot be opened gives this one problem line.
  EXPECT_EQ(console.TakeProblems(),
            std::vector<std::string>{"Error: Cannot read /no/such/file.kxt: The system cannot find "
                                     "the file specified. [WZF#2]"});
}

/// A version 2002 variable of the given name and key, with every flag set.
CKxt::CNv Nv(int index, const std::string& name, unsigned key) {
  CKxt::CNv nv;
  nv.index.Set(index);
  nv.name.Set(name);
  nv.key.Set(key);
  nv.typeName.Set("SNVT_temp");
  // The attributes changeable and configNv are not in this list and stay unset, so a test that
  // calls ComputeStatistics has to set them itself.
  for (CAttribute<bool>* flag : {&nv.authenticated, &nv.output, &nv.persistent, &nv.polled,
                                 &nv.priority, &nv.readOnly, &nv.sync})
    flag->Set(false);
  nv.arraySize.Set(0);
  nv.service.Set(CKxt::serviceAcknowledged);
  return nv;
}

// From version 2000 on, variables with the same key that follow one another form an array. The
// keys 5, 5 at positions 4 and 5 make one of two elements.
TEST(KxtModel, FindsArraysOfVariablesByKey) {
  RecordingConsole console;
  plat_test::ScratchFolder folder;
  CKxt kxt(&console);
  // Reading a file with nothing but its VERSION record is how the model gets a version that groups
  // by key; a new model has version 1000.
  ASSERT_TRUE(kxt.Read(folder.Write("v.kxt", "VERSION 2 2\n").c_str()));
  const unsigned keys[] = {1, 2, 3, 4, 5, 5, 6};
  for (int i = 0; i < 7; ++i)
    kxt.nvs.AddTail(Nv(i, "v" + std::to_string(i), keys[i]));
  unsigned count = 99;
  EXPECT_TRUE(kxt.IsNvArray(4, count));
  EXPECT_EQ(count, 2u);
  // The count is set to 99 again to show that a false answer leaves the caller's variable alone.
  // Position 5 belongs to the array but does not start it, so the answer is false.
  count = 99;
  EXPECT_FALSE(kxt.IsNvArray(5, count));
  EXPECT_EQ(count, 99u);
  EXPECT_THROW(kxt.IsNvArray(7, count), CKawException) << "a position past the list";
  EXPECT_EQ(kxt.GetMaxArrayDigits(), 1);
}

// Before version 2000 the names tell: elements are called temp~1, temp~2 and so on. All keys are 0
// here, so grouping by key would make one array of everything.
TEST(KxtModel, FindsArraysOfVariablesByNameBeforeVersion2000) {
  RecordingConsole console;
  CKxt kxt(&console); // version 1000
  kxt.nvs.AddTail(Nv(0, "x", 0));
  // The suffix counts from 1 and position 0 is taken by x, so temp~1 to temp~10 stand at positions
  // 1 to 10.
  for (int i = 0; i < 10; ++i)
    kxt.nvs.AddTail(Nv(1 + i, "temp~" + std::to_string(i + 1), 0));
  kxt.nvs.AddTail(Nv(11, "other~1", 0));
  CKxt::CNv differs = Nv(12, "other~2", 0);
  // The names continue each other, but one is an input and the other an output, so they stay two
  // single variables.
  differs.output.Set(true);
  kxt.nvs.AddTail(differs);
  unsigned count = 0;
  EXPECT_TRUE(kxt.IsNvArray(1, count));
  EXPECT_EQ(count, 10u);
  EXPECT_FALSE(kxt.IsNvArray(2, count)) << "an array starts at its first element";
  EXPECT_FALSE(kxt.IsNvArray(11, count)) << "elements agree in their flags";
  EXPECT_FALSE(kxt.IsNvArray(0, count));
  // With true, an array counts with its highest index: "temp" and "[9]" give 7. With false, just
  // the base names are measured, and "other" is the longest.
  EXPECT_EQ(kxt.GetMaxNvNameLength(true), 7u) << "temp[9]";
  EXPECT_EQ(kxt.GetMaxNvNameLength(false), 5u) << "other";
  // The digits are those of the element count, 10, and not of the highest index, 9, so this is 2
  // although temp[9] has one digit.
  EXPECT_EQ(kxt.GetMaxArrayDigits(), 2);
  // Position 3 holds temp~3; the base name is the part before the tilde.
  EXPECT_EQ(kxt.nvs.GetAt(3).GetBaseName(), "temp");
}

// Index and position may differ, as in this list, where index 5 comes first. A lookup may use the
// position as a first guess but has to compare the index before it answers. An index that nobody
// has, negative ones included, gives a null pointer.
TEST(KxtModel, FindsItemsByIndex) {
  RecordingConsole console;
  CKxt kxt(&console);
  kxt.nvs.AddTail(Nv(5, "a", 0));
  kxt.nvs.AddTail(Nv(0, "b", 0));
  EXPECT_EQ(kxt.FindNv(0)->name.Get(), "b") << "position 0 holds index 5: searched";
  EXPECT_EQ(kxt.FindNv(5)->name.Get(), "a");
  EXPECT_EQ(kxt.FindNv(99), nullptr);
  EXPECT_EQ(kxt.FindNv(-1), nullptr);
  CKxt::CCp cp;
  cp.index.Set(1);
  kxt.cps.AddTail(cp);
  EXPECT_NE(kxt.FindCp(1), nullptr) << "tried at position index - 1";
  EXPECT_EQ(kxt.FindCp(2), nullptr);
  CKxt::TypeRecord type;
  EXPECT_FALSE(kxt.FindType("MyStruct", type));
}

// The prefix must stand at the very start and in capitals: "xSNVT_temp" and "snvt_x" both count as
// user types. That is stricter than the search for file variables, which ignores case.
TEST(KxtModel, CountsUserTypesByTheirFirstCharacters) {
  const struct {
    const char* type;
    int user;
  } cases[] = {{"SNVT_temp", 0}, {"UCPT_x", 0}, {"MyStruct", 1}, {"xSNVT_temp", 1}, {"snvt_x", 1}};
  for (const auto& c : cases) {
    RecordingConsole console;
    CKxt kxt(&console);
    CKxt::CNv nv = Nv(0, "a", 1);
    nv.typeName.Set(c.type);
    // ComputeStatistics reads these two, and Nv leaves them unset.
    nv.changeable.Set(false);
    nv.configNv.Set(false);
    kxt.nvs.AddTail(nv);
    kxt.ComputeStatistics();
    EXPECT_EQ(kxt.GetStatistics()->hasUserTypes, c.user) << c.type;
  }
}

// Unlike the top element of a TYPE record, these are members or stand alone, so the name "m" has
// no meaning for the expected texts.
CKxt::TypeElement Element(CKxt::TKxType kind, int offset, int size, int arraySize,
                          const char* typeName = "*") {
  CKxt::TypeElement e;
  e.name.Set("m");
  e.kind.Set(kind);
  e.offset.Set(offset);
  e.size.Set(size);
  e.isSigned.Set(false);
  e.arraySize.Set(arraySize);
  e.typeName.Set(typeName);
  return e;
}

TEST(KxtModel, WritesInitializersOfEveryKind) {
  RecordingConsole console;
  CKxt kxt(&console);
  CKxt::TypeRecord pair;
  pair.name.Set("Pair");
  // This structure serves twice: as the body of the named type Pair, which the reference rows look
  // up, and directly as the element of a property array.
  CKxt::TypeElement pairTop = Element(CKxt::kxStruct, 0, 2, 0);
  pairTop.members.AddTail(Element(CKxt::kxChar, 0, 0, 0));
  pairTop.members.AddTail(Element(CKxt::kxChar, 0, 0, 0));
  pair.elements.AddTail(pairTop);
  kxt.types.AddTail(pair);

  // Just the first member of a union is written and takes entries. Here that is the long, so the
  // text has the braces of the union around those of the long: {{e0, e1}}.
  CKxt::TypeElement unionTop = Element(CKxt::kxUnion, 0, 2, 0);
  unionTop.members.AddTail(Element(CKxt::kxLong, 0, 0, 0));
  unionTop.members.AddTail(Element(CKxt::kxChar, 0, 0, 0));
  // The second bit field starts at offset 1 and shares the byte of the first, so it adds no text.
  // As the last member it leaves the separator before it in place, which gives "{e0, }".
  CKxt::TypeElement lastEmpty = Element(CKxt::kxStruct, 0, 2, 0);
  lastEmpty.members.AddTail(Element(CKxt::kxBitField, 0, 1, 0));
  lastEmpty.members.AddTail(Element(CKxt::kxBitField, 1, 1, 0));

  const struct {
    const char* name;
    CKxt::TypeElement element;
    // 0 means that the element is no property array; any other count wraps that many elements in
    // one more pair of braces.
    int count;
    const char* text;
  } cases[] = {
      {"char", Element(CKxt::kxChar, 0, 0, 0), 0, "e0"},
      {"char array", Element(CKxt::kxInt, 0, 0, 3), 0, "{e0, e1, e2}"},
      {"long", Element(CKxt::kxLong, 0, 0, 0), 0, "{e0, e1}"},
      {"long array", Element(CKxt::kxLong, 0, 0, 2), 0, "{{e0, e1}, {e2, e3}}"},
      {"eight-byte scalar", Element(CKxt::kxScalar8, 0, 0, 0), 0,
       "{e0, e1, e2, e3, e4, e5, e6, e7}"},
      {"four-byte scalar", Element(CKxt::kxScalar4b, 0, 0, 0), 0, "{e0, e1, e2, e3}"},
      {"bit field at 0", Element(CKxt::kxBitField, 0, 3, 0), 0, "e0"},
      {"bit field at 3", Element(CKxt::kxBitField, 3, 3, 0), 0, ""},
      {"no value", Element(CKxt::kxNone, 0, 0, 0), 0, ""},
      {"union", unionTop, 0, "{{e0, e1}}"},
      {"struct with an empty last member", lastEmpty, 0, "{e0, }"},
      {"named type", Element(CKxt::kxReference, 0, 0, 0, "Pair"), 0, "{e0, e1}"},
      {"named type array", Element(CKxt::kxReference, 0, 0, 2, "Pair"), 0, "{{e0, e1}, {e2, e3}}"},
      {"undefined named type", Element(CKxt::kxReference, 0, 0, 0, "None"), 0, ""},
      {"undefined named type array", Element(CKxt::kxReference, 0, 0, 2, "None"), 0, "{}"},
      {"property array of 3", Element(CKxt::kxChar, 0, 0, 0), 3, "{e0, e1, e2}"},
      {"property array of 2 structures", pairTop, 2, "{{e0, e1}, {e2, e3}}"},
  };
  // The longest row, the eight-byte scalar, uses all eight entries; the names show which entry
  // went where.
  StringList entries;
  for (int i = 0; i < 8; ++i)
    entries.AddTail("e" + std::to_string(i));
  for (const auto& c : cases) {
    int position = 0;
    // The start text shows that the output is replaced and not appended to, and that it is emptied
    // for rows such as the bit field at 3.
    std::string text = "unchanged";
    kxt.GetInitializerText(c.element, c.count, entries, position, text);
    EXPECT_EQ(text, c.text) << c.name;
  }
  StringList few;
  few.AddTail("e0");
  int position = 0;
  std::string text;
  // A long takes two entries and just one is there. The call raises an exception and does not fill
  // the gap with a made-up value.
  EXPECT_THROW(kxt.GetInitializerText(Element(CKxt::kxLong, 0, 0, 0), 0, few, position, text),
               CKawException)
      << "entries that run out are refused";
}

// The last byte takes 0x80 for the first flag, 0x40 for the second and the alias count in its low
// six bits: 5 with the second flag gives 0x45. From 63 on these bits hold 0x3F as a mark and the
// count follows in two bytes, so 70 is written as 0x3F, 0x00, 0x46. The two leading length bytes
// then grow by 2, with the carry: 0x00FE becomes 0x0100.
TEST(KxtModel, AppliesTheMicroServersAliasInformation) {
  const struct {
    int aliases, flag1, flag2;
    std::vector<int> before, after;
  } cases[] = {
      {70, 1, 0, {0x00, 0xFE, 0x11, 0x00}, {0x01, 0x00, 0x11, 0x80 + 0x3F, 0x00, 0x46}},
      {5, 0, 1, {0x00, 0x04, 0x11, 0x00}, {0x00, 0x04, 0x11, 0x45}},
      {63, 0, 0, {0x00, 0xFF, 0x00}, {0x01, 0x01, 0x3F, 0x00, 0x3F}},
  };
  for (const auto& c : cases) {
    RecordingConsole console;
    CKxt kxt(&console);
    for (int b : c.before)
      kxt.siData.AddTail(b);
    CXifFile server(&console);
    // Cells 18 to 20 of the first row hold the alias count and the two flags that ApplyAliasInfo
    // reads.
    server.rows[0][18].Set(c.aliases);
    server.rows[0][19].Set(c.flag1);
    server.rows[0][20].Set(c.flag2);
    ASSERT_TRUE(kxt.ApplyAliasInfo(server));
    EXPECT_EQ(std::vector<int>(kxt.siData.begin(), kxt.siData.end()), c.after) << c.aliases;
  }
  RecordingConsole console;
  CKxt kxt(&console);
  CXifFile server(&console);
  // The bytes of this model are empty as well, yet the call raises an exception instead of giving
  // false, so the cells are read before the length bytes are looked for.
  EXPECT_THROW(kxt.ApplyAliasInfo(server), CKawException) << "the server's cells must be set";
  // With the same three cells set, the call gets as far as the empty list and refuses it by its
  // result.
  for (int i = 18; i <= 20; ++i)
    server.rows[0][static_cast<size_t>(i)].Set(0);
  EXPECT_FALSE(kxt.ApplyAliasInfo(server)) << "no length bytes to complete";
}

} // namespace
