// Paths, the include list, the search along the paths and output files under temporary names.
#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "modcomp/tests/phase_fixture.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

/// Runs a test in a scratch folder as the current folder.
class InFolderTest : public PhaseTest {
protected:
  void SetUp() override {
    // The base is set up before the current folder changes, and TearDown undoes the two in the
    // opposite order.
    PhaseTest::SetUp();
    previous_ = std::filesystem::current_path();
    // The root is made canonical because the expected paths are compared as text: a temporary
    // folder may be reached through a link, while the system reports the current folder with links
    // resolved.
    root_ = std::filesystem::canonical(folder_.Path("")).string();
    // Two levels are made so that "../x.h" has a known parent, p, inside the scratch folder.
    std::filesystem::create_directories(root_ + "/p/q");
    std::filesystem::current_path(root_ + "/p/q");
  }
  void TearDown() override {
    // The old folder is restored before the members are destroyed, so the scratch folder is not
    // the current one when it goes away.
    std::filesystem::current_path(previous_);
    PhaseTest::TearDown();
  }
  plat_test::ScratchFolder folder_;
  std::filesystem::path previous_;
  std::string root_;
};

TEST_F(InFolderTest, FullPathsResolveDotsAgainstTheCurrentFolder) {
  struct Case {
    const char* path;
    std::string expected; // "" for a failure
  };
  // Backslashes count as slashes, a doubled or trailing slash is dropped, and climbing above the
  // root fails. So "/a/../.." fails because its second ".." starts at "/".
  const Case cases[] = {
      {"../x.h", root_ + "/p/x.h"},
      {"./x.h", root_ + "/p/q/x.h"},
      {"..\\x.h", root_ + "/p/x.h"},
      {"/inc/x.h", "/inc/x.h"},
      {"\\inc\\.\\x.h", "/inc/x.h"},
      {"/..", ""},
      {"/a/../..", ""},
      {"a//b/", root_ + "/p/q/a/b"},
  };
  for (const Case& c : cases) {
    char out[kMaxPath];
    const char* result = FullPathOf(c.path, out);
    // A null result is turned into "", the mark for a failure in the table.
    EXPECT_EQ(result ? std::string(result) : std::string(), c.expected) << c.path;
  }
  EXPECT_EQ(std::string(AbsoluteDirOf("../x.h")), root_ + "/p/");
}

TEST_F(InFolderTest, IncludeFoldersEndInOneSlashAndStopAtTwenty) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"inc  ", "inc/"}, {"inc/", "inc/"}, {"inc\\", "inc/"}, {"inc/  ", "inc/"}, {"", "/"}};
  // Each accepted folder goes to the end of the list, so the last entry is the one just added.
  // Trailing blanks are cut before the slash is added, and an empty text becomes "/".
  for (const Case& c : cases) {
    ASSERT_TRUE(AddIncludeDir(c.text));
    EXPECT_STREQ(gState.search.includeDirs[gState.search.includeCount - 1], c.expected) << c.text;
  }
  // The same name is added repeatedly, so this loop ends only because duplicates take up places
  // too.
  while (gState.search.includeCount < kMaxIncludeDirs)
    ASSERT_TRUE(AddIncludeDir("more"));
  // Earlier output is cleared so that message 42 can only come from the refused call.
  CapturedPieces().clear();
  EXPECT_FALSE(AddIncludeDir("one too many"));
  EXPECT_EQ(gState.diag.worstLevel, MSG_SEVERE);
  EXPECT_NE(CapturedText().find("[MDC#42]"), std::string::npos);
}

TEST_F(InFolderTest, SearchesEachTypeInItsPlaces) {
  std::filesystem::create_directories("sub");
  std::filesystem::create_directories(root_ + "/opt");
  // This path is relative to p/q, whereas the opt folder below lies outside it and can be reached
  // through the include list alone.
  std::ofstream("sub/x.h") << "here";
  std::ofstream(root_ + "/opt/Mixed.H") << "opt";
  std::string rooted = root_ + "/p/q/sub/x.h";
  AddIncludeDir((root_ + "/opt").c_str());
  struct Case {
    int ignoreCwd;
    const char* name;
    int type;
    std::string expected;
  };
  std::string sysInclude = std::string(BuildRoot()) + "/KestrixC/Include/";
  const Case cases[] = {
      {1, "sub/x.h", SEARCH_QUOTED, rooted},
      {0, "sub/x.h", SEARCH_QUOTED, ""}, // the current folder is not searched
      {0, rooted.c_str(), SEARCH_QUOTED, rooted},
      {0, "sub\\x.h", SEARCH_MODEL, rooted}, // the model file is always taken as written
      {0, "mixed.h", SEARCH_QUOTED, root_ + "/opt/Mixed.H"}, // found by another case
      {0, "mixed.h", SEARCH_SYSTEM, ""},
      {0, "CORVANE.H", SEARCH_SYSTEM, sysInclude + "corvane.h"},
      {0, "dorozedf.str", SEARCH_MESSAGE, std::string(BuildRoot()) + "/KestrixC/str/dorozedf.str"},
  };
  for (const Case& c : cases) {
    // The first two cases differ in this option alone: with 1 the name is found under the current
    // folder, with 0 it is not.
    gState.session.options[OPT_IGNORECWD] = c.ignoreCwd;
    FILE* f = nullptr;
    const char* found = OpenOnSearchPath(c.name, c.type, true, &f);
    std::string result = found ? found : "";
    // Both sides are made canonical before comparing. An unexpected find keeps its text as
    // returned, so that the failure shows it.
    if (result.size() && !c.expected.empty())
      result = std::filesystem::canonical(result).string(); // the build root may hold a link
    std::string expected =
        c.expected.empty() ? "" : std::filesystem::canonical(c.expected).string();
    EXPECT_EQ(result, expected) << c.name << " type " << c.type;
    // A path and an open file must come together; one without the other would leak the file or
    // mislead the caller.
    EXPECT_EQ(f != nullptr, found != nullptr);
    if (f)
      fclose(f);
  }
}

TEST_F(InFolderTest, TheInstallationsFoldersAreThoseTheCompilerNames) {
  InitSearchPaths(BuildRoot());
  for (const char* folder :
       {gState.search.includeDirs[0], gState.search.messageDir, gState.search.typeLibDir})
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

TEST_F(InFolderTest, WithoutARootEveryFolderIsTheRoot) {
  InitSearchPaths(nullptr);
  EXPECT_STREQ(gState.search.messageDir, "/");
  EXPECT_STREQ(gState.search.typeLibDir, "/");
  EXPECT_STREQ(gState.search.includeDirs[0], "/");
}

TEST_F(InFolderTest, OutputFilesReachTheirPathOnlyWhenCommitted) {
  // The old content shows after each close whether the file was replaced.
  std::ofstream("dev.bif") << "previous";
  OutputFile slot{};
  ASSERT_TRUE(OpenOutputFile(&slot, "dev.bif", true));
  fputs("new", slot.fp);
  // The slot was zeroed, so commit is false here and closing discards the new text.
  CloseOutputFile(0, &slot); // not committed: the previous output stays
  EXPECT_EQ(FileText("dev.bif"), "previous");
  ASSERT_TRUE(OpenOutputFile(&slot, "dev.bif", true));
  fputs("new", slot.fp);
  slot.commit = true;
  // The first argument carries the result of the writing; a negative one overrides the commit.
  CloseOutputFile(-1, &slot); // the last write failed: message 238, nothing replaced
  EXPECT_EQ(slot.fp, nullptr);
  EXPECT_EQ(FileText("dev.bif"), "previous");
  EXPECT_NE(CapturedText().find("[MDC#238]"), std::string::npos);
  ASSERT_TRUE(OpenOutputFile(&slot, "dev.bif", true));
  fputs("new", slot.fp);
  slot.commit = true;
  CloseOutputFile(0, &slot);
  EXPECT_EQ(FileText("dev.bif"), "new");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1); // no temporary left behind
}

} // namespace
} // namespace modcomp_test
