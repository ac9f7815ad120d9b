// The text output file, the exception and error texts, and the path and number helpers.
#include "builder/common/helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/common/text_file.h"
#include "builder/project/kaw_exception.h"
#include "builder/project/text_rules.h"
#include "platform/exception.h"
#include "platform/system_error.h"
#include "platform/tests/scratch_folder.h"
#include "platform/text_file.h"

namespace {

// An empty description is the edge case here: GetExceptionText puts "?" in its place, so a message
// never ends up blank.
class Silent : public CException {
protected:
  std::string Describe() const override { return ""; }
};

// The description has 314 characters, 14 before the run of x, so it passes the limit of 255 and
// holds both a bare line feed and a CR LF pair.
class TwoLines : public CException {
protected:
  std::string Describe() const override { return "first\nsecond\r\n" + std::string(300, 'x'); }
};

// Either slash separates, and the last one of either kind counts. The extension starts at the last
// dot of the name, so "z.v.kxt" gives "z.v", and a dot in a folder as in "/a.b/c" is not one.
TEST(Helpers, GivePathParts) {
  const struct {
    const char* path;
    const char* folder;
    const char* base;
  } cases[] = {
      {"/a.b/c", "/a.b", "c"},
      {"/c.kx", "", "c"},
      {"c.kx", "", "c"},
      {"x\\y/z.kxt", "x\\y", "z"},
      {"x/y\\z.v.kxt", "x/y", "z.v"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(GetPathBaseName(c.path), c.base) << c.path;
  }
  // The last argument true keeps an extension that is already there and adds one just where none
  // is; false replaces it.
  EXPECT_EQ(ReplaceExtension("dir.x/name", ".bif", true), "dir.x/name.bif");
  EXPECT_EQ(ReplaceExtension("dir/name.kx", ".bif", true), "dir/name.kx");
  EXPECT_EQ(ReplaceExtension("dir/name.kx", ".bif", false), "dir/name.bif");
  EXPECT_EQ(ReplaceExtension("name", ".xif", false), "name.xif");
}

TEST(Helpers, GiveExceptionAndErrorTexts) {
  Silent silent;
  EXPECT_EQ(GetExceptionText(&silent), "?");
  TwoLines two;
  std::string text = GetExceptionText(&two);
  // The text is cut to 255 characters first and loses its line feeds afterwards, which leaves 253.
  // The carriage return stays.
  EXPECT_EQ(text.substr(0, 12), "firstsecond\r");
  EXPECT_EQ(text.size(), 255u - 2) << "255 characters at most, less the two line feeds";
  CKawException kaw(kawUninitialized, 5);
  EXPECT_EQ(GetExceptionText(&kaw), "An uninitialized property has been queried [BVK#4]");
  CFileException file(CFileException::fileNotFound, 2, "/x/y.kxt");
  EXPECT_NE(GetFileExceptionText(&file).find("/x/y.kxt"), std::string::npos);
  EXPECT_EQ(GetErrorText(plat::ERROR_FILE_NOT_FOUND), plat::SystemErrorText(2));
  EXPECT_EQ(GetErrorText(plat::ERROR_FILE_NOT_FOUND).find_first_of("\r\n"), std::string::npos);
  EXPECT_FALSE(GetErrorText(plat::ERROR_FILE_NOT_FOUND).empty());
}

TEST(Helpers, FormatNumbersAndTexts) {
  EXPECT_EQ(FormatText("%s=%03d", "n", 7), "n=007");
  EXPECT_EQ(BoolText(true), "1");
  EXPECT_EQ(BoolText(false), "0");
  EXPECT_EQ(NumberText(255, true), "255");
  EXPECT_EQ(NumberText(255, false), "FF");
  EXPECT_EQ(Min(3, -4), -4);
  EXPECT_EQ(Max(3, -4), 3);
  // 4000000000 does not fit a signed int, so a comparison made in int would see it as negative and
  // give the wrong answer.
  EXPECT_EQ(Min(3u, 4000000000u), 3u);
  EXPECT_EQ(Max(3u, 4000000000u), 4000000000u);
}

TEST(TextFile, WritesFormatsAndTableStrings) {
  plat_test::ScratchFolder folder;
  std::string path = folder.Path("out.txt");
  CTextFile file;
  ASSERT_TRUE(file.Open(path.c_str()));
  file.Write("%s %d\n", "row", 5);
  // The unsigned first argument selects a text by its number instead of a format, hence the u
  // suffix. That text has no line end, so the next write begins with one.
  file.Write(47u, "x.kxt");
  // WriteString does not format, so the percent sign needs no doubling.
  file.WriteString("\n100%\n");
  file.Close();
  std::string text;
  ASSERT_TRUE(plat::ReadFileText(path, text));
  EXPECT_EQ(text, "row 5\nRead file x.kxt\n100%\n");
}

TEST(TextFile, ReportsAFileThatCannotBeCreated) {
  plat_test::ScratchFolder folder;
  CTextFile file;
  EXPECT_FALSE(file.Open(folder.Path("no/such/folder/x.txt").c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);
}

TEST(TextFile, RaisesTheFileExceptionWhenAWriteIsLost) {
  CTextFile file;
  // On Linux this device can be opened, but writing to it fails for lack of space. The short text
  // waits in the buffer, so the loss shows at Close, which therefore has to be called where its
  // exception can be handled.
  ASSERT_TRUE(file.Open("/dev/full"));
  file.WriteString("some text");
  EXPECT_THROW(file.Close(), CFileException);
}

} // namespace
