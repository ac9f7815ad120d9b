// The code templates: loading, the body between the markers with its trims, placeholder
// substitution, the library's template set, and the texts that are fixed line by line.
#include "builder/codegen/code_template.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

/// A module of one template resource holding the text.
struct OneResource {
  // The resource points into the member text and the module points at the member resource, so an
  // instance has to be used where it was built; the pointers of a copy would still lead to the
  // original.
  explicit OneResource(std::string body)
      : text(std::move(body)), resource{"CODETEMPLATE", 7, "sample", text.data(), text.size()},
        module{&resource, 1} {}
  // Members are initialised in the order of their declaration, so the text must come first: the
  // resource takes its address and size, and the module then takes the resource's address.
  std::string text;
  TemplateResource resource;
  ResourceModule module;
};

// "#7" selects the resource by its number. The result is a string of its own, so it outlives the
// local resource.
std::string Body(const std::string& text, const char* left, const char* right) {
  OneResource r(text);
  return CCodeTemplate(r.module, "#7", "CODETEMPLATE").GetText(left, right);
}

constexpr const char* kTrim = CCodeTemplate::kTrimSet;

TEST(CodeTemplate, CutsTheBodyBetweenTheMarkersAndTrimsEachSide) {
  // Without a marker the whole text is the body; with just one, the body runs to the end of the
  // text. The single dollars of "$x$" are no marker. Carriage returns before line feeds vanish
  // even where no trim is asked for on that side. Trimming takes off repeated line feeds but
  // leaves the blanks of " body " in place.
  const struct {
    const char* text;
    const char* left;
    const char* right;
    const char* body;
  } cases[] = {
      {"no markers at all\n", nullptr, nullptr, "no markers at all\n"},
      {"preamble $x$\n$$\nbody\n$$ ignored", nullptr, nullptr, "\nbody\n"},
      {"preamble\n$$\r\nbody\r\nline\r\n$$\r\n", kTrim, nullptr, "body\nline\n"},
      {"p\n$$\n\tbody\n\n$$", nullptr, kTrim, "\n\tbody"},
      {"p\n$$\n body \n$$", kTrim, kTrim, " body "},
      {"p\n$$\nruns to the end\n", kTrim, "", "runs to the end\n"},
      {"p\n$$\n$$", kTrim, kTrim, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Body(c.text, c.left, c.right), c.body) << c.text;
}

TEST(CodeTemplate, ATemplateThatIsNotFoundGivesNothingAndKeepsWhatWasLoaded) {
  OneResource r("p\n$$\nkept\n$$");
  CCodeTemplate tpl(r.module, "sample", "codetemplate");
  ASSERT_TRUE(tpl.IsLoaded()) << "names and types compare in any case";
  // One load asks for a number that does not exist, the other for the right number under a wrong
  // type. Neither clears what was loaded before, so a caller has to look at the result to know
  // which template it holds.
  EXPECT_FALSE(tpl.Load(r.module, "#8", "CODETEMPLATE"));
  EXPECT_FALSE(tpl.Load(r.module, "#7", "OTHER"));
  EXPECT_EQ(tpl.GetText(kTrim, kTrim), "kept");
  // A template that was never loaded yields no text instead of throwing, however it was
  // constructed, and expanding an unknown number behaves alike.
  EXPECT_EQ(CCodeTemplate(r.module, "#8", "CODETEMPLATE").GetText(nullptr, nullptr), "");
  EXPECT_EQ(CCodeTemplate().GetText(nullptr, nullptr), "");
  EXPECT_EQ(CCodeTemplate(9999).GetText(nullptr, nullptr), "");
  EXPECT_EQ(ExpandTemplate(9999, {{"$A$", "x"}}), "");
}

TEST(CodeTemplate, SubstitutesEveryPlaceholderExactlyAndCountsTheReplacements) {
  // "$Table$" does not match inside "$TableType$", because the closing dollar is part of the
  // placeholder. One replacement of the type and two of the table make 3; "$None$" occurs nowhere
  // and adds nothing, and "$Missing" without a closing dollar stays as it is.
  std::string text = "$Table$ of $TableType$; $Table$[] and $Missing";
  EXPECT_EQ(
      CCodeTemplate::Substitute(
          text, {{"$TableType$", "VynNvDescription"}, {"$Table$", "nvTable"}, {"$None$", "never"}}),
      3);
  EXPECT_EQ(text, "nvTable of VynNvDescription; nvTable[] and $Missing");

  // Percent signs in a value must survive, so the value may not pass through a formatting call.
  std::string format = "#define X $Value$";
  EXPECT_EQ(CCodeTemplate::Substitute(format, {{"$Value$", "%s and %d"}}), 1);
  EXPECT_EQ(format, "#define X %s and %d") << "a value goes in as it stands";

  // The search has to go on behind the inserted value; if it started over at the same place, this
  // replacement would never end.
  std::string self = "$A$";
  EXPECT_EQ(CCodeTemplate::Substitute(self, {{"$A$", "$A$$A$"}}), 1)
      << "a value that holds its own placeholder is not replaced again";
}

TEST(CodeTemplate, TheLibraryHoldsEveryTemplateOnceWithTheTrimOfItsWriters) {
  const ResourceModule& module = BuilderResources();
  std::set<int> ids;
  for (size_t i = 0; i < module.count; ++i) {
    const TemplateResource& r = module.items[i];
    // A set's insert reports false for a number it already holds, which catches duplicates.
    EXPECT_TRUE(ids.insert(r.id).second) << "id " << r.id << " twice";
    std::string text(r.data, r.size);
    size_t first = text.find("$$");
    ASSERT_NE(first, std::string::npos) << "template " << r.id << " has no body";
    // Adding 2 steps over both dollars of the opening marker; a search from its own position would
    // find the same marker again.
    EXPECT_NE(text.find("$$", first + 2), std::string::npos) << "template " << r.id << " ends";
  }
  // The numbers have gaps, such as 1010, 1011 and 1028. The comparison is exact in both
  // directions, so adding or removing a template means changing this list as well.
  const std::set<int> expected = {1004, 1005, 1006, 1007, 1008, 1009, 1012, 1013, 1014,
                                  1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023,
                                  1024, 1025, 1026, 1027, 1029, 1030, 1036, 1037, 1038,
                                  1039, 1040, 1041, 1043, 1044, 1045, 1046, 1051};
  EXPECT_EQ(ids, expected);

  // A sample in which each of the four trims occurs at least once.
  const struct {
    int id;
    TemplateTrim trim;
  } trims[] = {
      {tplWindowLayoutTable, TemplateTrim::Left}, {tplMemoryRead, TemplateTrim::None},
      {tplHeaderTail, TemplateTrim::Left},        {tplFileDirMessage, TemplateTrim::Both},
      {tplTypedef, TemplateTrim::Right},          {tplFileDirectory, TemplateTrim::Left},
      {tplTarvoVynInit, TemplateTrim::Both},      {tplRefusingMemoryCallbacks, TemplateTrim::None}};
  for (const auto& t : trims)
    EXPECT_EQ(GetTemplateTrim(t.id), t.trim) << t.id;
}

TEST(CodeTemplate, TheTemplatesQuotedLineByLineGiveTheirLines) {
  // The expected texts also show the trims at work: the header's tail keeps its final line feed,
  // the file directory message has none at either end, and the typedef keeps its leading one but
  // loses the last. Blanks before a line feed, as in the first line of the banner, are part of the
  // text and must stay.
  const struct {
    int id;
    TemplatePairs pairs;
    const char* text;
  } cases[] = {
      {tplHeaderHead,
       {{"$HeaderMacro$", "DEFINED_X_H"}},
       "#if !defined(DEFINED_X_H)\n#define DEFINED_X_H\n\n"},
      {tplHeaderTail,
       {{"$HeaderMacro$", "DEFINED_X_H"}},
       "#endif  /* defined(DEFINED_X_H) */\n/* end of file. */\n"},
      {tplBanner,
       {{"$File$", "x.h"},
        {"$Generator$", "G"},
        {"$Rev$", "4.00.11"},
        {"$Time$", "Mon Jan 05 10:00:00 2026"},
        {"$Pid$", "9F:FF:FF:05:00:0A:04:01"}},
       "/*  \n *   File: x.h\n *   Generated by G 4.00.11\n *\n *   Created on Mon Jan 05 "
       "10:00:00 2026\n *   This file applies to the device with program ID "
       "9F:FF:FF:05:00:0A:04:01\n *\n"},
      {tplFileDirMessage,
       {{"$file$", "TarvoDev.h"}},
       " * See TarvoDev.h for the definition of the file directory \n * structure and several "
       "related utilities."},
      {tplTypedef,
       {{"$Type$", "T"}, {"$Definition$", "kxuChar T;"}},
       "\n/* \n *  Type: T\n */\ntypedef kxuChar T;"},
      {tplNvTableMessage,
       {{"$NvTable$", "nvTable"}},
       " *  The network variable table nvTable[] is defined here, where each element\n *  of "
       "that array has the structure detailed in the following definition."},
      {tplRoFile, {}, " *\n *  Read-only configuration parameter value file\n */"},
      {tplRwFile, {}, " *\n *  Writable configuration parameter value file\n */"},
      {tplVynExitComment,
       {{"$VynInit$", "VynInit"}},
       " * \n * Call this function to stop the TARVO stack and cease all Nexora-related\n * "
       "activity of this TARVO device. To re-start, call VynInit."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandTemplate(c.id, c.pairs), c.text) << c.id;
}

TEST(CodeTemplate, EveryPlaceholderAWriterPassesStandsInItsTemplate) {
  // Substitute passes silently over a placeholder that is not in the text, so one renamed in a
  // template but not in its writer would end up in the generated code without any error. This list
  // ties the two together and has to follow changes on either side.
  const struct {
    int id;
    std::vector<const char*> placeholders;
  } cases[] = {
      {tplWindowLayoutTable, {"$Body$"}},
      {tplRoFileMessage, {"$MainH$", "$Type$"}},
      {tplRwFileMessage, {"$MainH$", "$Type$"}},
      {tplDisclaimer, {"$Copyright$"}},
      {tplNvTableType, {"$TableType$", "$Table$", "$VynDevC$"}},
      {tplFileDirectory, {"$fdt$", "$fd$", "$sizeType$", "$ptrType$", "$fileDesc$", "$registrar$"}},
      {tplTarvoNvTableType, {"$TableType$", "$Table$", "$VynDevC$", "$VynNvDesc$"}},
      {tplTarvoVynInit,
       {"$TableType$", "$Table$", "$VynInit$", "$Verbose$", "$interfaceData$", "$controlData$",
        "$DmfEnabled$"}},
      {tplTarvoVynExit, {"$Name$", "$Verbose$"}},
      {tplSegmentSizeComment, {"$GetSize$", "$Serialize$", "$Deserialize$", "$RoFileIsWriteable$"}},
  };
  for (const auto& c : cases) {
    // Taken without trims or substitution, so the placeholders are still in the body.
    const std::string body = CCodeTemplate(c.id).GetText(nullptr, nullptr);
    for (const char* placeholder : c.placeholders)
      EXPECT_NE(body.find(placeholder), std::string::npos) << c.id << " " << placeholder;
  }
}

} // namespace
