/*
 * Checks the path helpers on plain text, file lookup and copying in temporary folders, and how the
 * installation's root is found. Where a failure's errno matters, it is set to zero before the
 * call, so that a code left by an earlier call cannot pass for this one. The last test points
 * NEXORA_MACHINE_HIVE at its own hive and sets it back at the end, because later tests in the
 * process read the same environment.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/installation.h"
#include "platform/tests/scratch_folder.h"
#include "platform/text_file.h"

namespace {

TEST(Paths, SplitsAndJoins) {
  struct Case {
    const char* path;
    const char* base;
    const char* dir;
    const char* stem;
    const char* ext;
  } cases[] = {
      {"/a/b/model.kx", "model.kx", "/a/b", "model", ".kx"},
      {"C:\\proj\\Model.KX", "Model.KX", "C:\\proj", "Model", ".KX"},
      {"model", "model", "", "model", ""},
      {"/top.txt", "top.txt", "/", "top", ".txt"},
      {"dir/.hidden", ".hidden", "dir", ".hidden", ""},
      {"a.b/c", "c", "a.b", "c", ""},
  };
  // Both kinds of slash split a path, and the parts keep their spelling. A leading dot belongs to
  // the stem, so ".hidden" has no extension, and a dot in a folder name, as in "a.b/c", does not
  // count as one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::BaseName(c.path), c.base);
    EXPECT_EQ(plat::DirName(c.path), c.dir);
    EXPECT_EQ(plat::StemName(c.path), c.stem);
    EXPECT_EQ(plat::Extension(c.path), c.ext);
  }
  EXPECT_EQ(plat::JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(plat::JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(plat::JoinPath("/a", "/b"), "/b") << "a rooted name stands as it is";
  EXPECT_EQ(plat::JoinPath("", "b"), "b");
  EXPECT_EQ(plat::ToPosixPath("inc\\sub\\x.h"), "inc/sub/x.h");
}

TEST(Paths, AbsolutePathRemovesDotsWithoutTheFileSystem) {
  // "b/.." is dropped as text, so a link at /a/b would not be followed. At the root, ".." has
  // nothing to remove and disappears.
  EXPECT_EQ(plat::AbsolutePath("/a/./b/../c"), "/a/c");
  EXPECT_EQ(plat::AbsolutePath("/../x"), "/x");
  EXPECT_EQ(plat::AbsolutePath("\\a\\b"), "/a/b");
  EXPECT_EQ(plat::AbsolutePath("rel/x"), plat::CurrentFolder() + "/rel/x");
}

TEST(Paths, FindsAFileByExactNameFirstThenInAnyCase) {
  char tmpl[] = "/tmp/nxpathXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  // Each temporary stream closes at the end of its statement, so both files are complete before
  // the lookups. Their names differ only in case, which needs a file system that tells case apart.
  std::ofstream(dir + "/StdXcvr.xml") << "x";
  std::ofstream(dir + "/stdxcvr.XML") << "y";
  EXPECT_EQ(plat::FindFileAnyCase(dir + "/stdxcvr.XML"), dir + "/stdxcvr.XML");
  EXPECT_EQ(plat::FindFileAnyCase(dir + "/StdXcvr.xml"), dir + "/StdXcvr.xml");
  std::string any = plat::FindFileAnyCase(dir + "/STDXCVR.XML");
  // Neither name matches exactly, and a folder lists its entries in no fixed order, so either file
  // is a right answer.
  EXPECT_TRUE(any == dir + "/StdXcvr.xml" || any == dir + "/stdxcvr.XML") << any;
  EXPECT_EQ(plat::FindFileAnyCase(dir + "\\STDXCVR.XML"), any) << "backslashes read as slashes";
  EXPECT_EQ(plat::FindFileAnyCase(dir + "/missing.xml"), "");
  EXPECT_EQ(plat::FindFileAnyCase(dir + "/nofolder/x.xml"), "");
  std::remove((dir + "/StdXcvr.xml").c_str());
  std::remove((dir + "/stdxcvr.XML").c_str());
  rmdir(tmpl);
}

TEST(Paths, CopiesAFileOnlyToAPathWhereNoneIsYet) {
  plat_test::ScratchFolder scratch;
  std::string source = scratch.Write("a.c", "int a;\n");
  std::string existing = scratch.Write("b.c", "old\n");
  ASSERT_TRUE(plat::CopyFileNew(source, scratch.Path("c.c")));
  std::string text;
  ASSERT_TRUE(plat::ReadFileText(scratch.Path("c.c"), text));
  EXPECT_EQ(text, "int a;\n");

  errno = 0;
  EXPECT_FALSE(plat::CopyFileNew(source, existing));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(plat::ReadFileText(existing, text));
  EXPECT_EQ(text, "old\n") << "an existing file is never overwritten";

  errno = 0;
  EXPECT_FALSE(plat::CopyFileNew(scratch.Path("missing.c"), scratch.Path("d.c")));
  EXPECT_EQ(errno, ENOENT);
  // A copy whose source is missing must not leave an empty target behind.
  EXPECT_FALSE(plat::FileExists(scratch.Path("d.c")));
}

TEST(Paths, CopyFileReplacingTakesThePlaceOfATargetOnlyWhenComplete) {
  plat_test::ScratchFolder scratch;
  const std::string source = scratch.Write("new.img", "new image\n");
  const std::string target = scratch.Write("old.img", "old image\n");
  std::string text;
  ASSERT_TRUE(plat::CopyFileReplacing(source, target));
  ASSERT_TRUE(plat::ReadFileText(target, text));
  EXPECT_EQ(text, "new image\n");

  // A source that cannot be read through (a folder) or is missing leaves the target whole,
  // and no partial copy beside it.
  std::filesystem::create_directory(scratch.Path("folder"));
  // On Linux a folder can be opened for reading and fails only when it is read, while a missing
  // file already fails to open, so the two sources can fail at different steps.
  for (const std::string& from : {scratch.Path("folder"), scratch.Path("missing.img")}) {
    errno = 0;
    EXPECT_FALSE(plat::CopyFileReplacing(from, target)) << from;
    EXPECT_NE(errno, 0) << from;
    ASSERT_TRUE(plat::ReadFileText(target, text));
    EXPECT_EQ(text, "new image\n") << from;
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("")))
    files += entry.is_regular_file();
  // The two are new.img and old.img; the subfolder is not a regular file and is not counted.
  EXPECT_EQ(files, 2) << "no temporary file is left";
  EXPECT_FALSE(plat::CopyFileReplacing(source, scratch.Path("no/such/folder.img")));
}

TEST(Installation, BuildTreeIsAnInstallation) {
  // Both sides are made canonical, since the same folder may be reached through links.
  EXPECT_EQ(plat::CanonicalPath(plat::InstallationFolder()), plat::CanonicalPath(NEXORA_BUILD_DIR));
  EXPECT_TRUE(plat::FolderExists(plat::DefaultNexoraRoot()));
  std::string hive;
  ASSERT_TRUE(plat::ReadFileText(plat::MachineHivePath(), hive)) << plat::MachineHivePath();
  // This looks for the raw line of the export, so it holds for a root without quotes or
  // backslashes, which the format would escape.
  EXPECT_NE(hive.find("\"Nexora Path\"=\"" + plat::DefaultNexoraRoot() + "\""), std::string::npos)
      << hive;
}

TEST(Installation, RootIsTheOneTheMachineHiveNamesElseTheDefault) {
  plat_test::ScratchFolder folder;
  std::string saved = plat::MachineHivePath();
  struct Case {
    const char* hive;
    std::string root;
  } cases[] = {
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n\"Nexora Path\"=\"/opt/nx\"\n", "/opt/nx"},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n\"Nexora Path\"=\"\"\n", plat::DefaultNexoraRoot()},
      {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n\"Language\"=\"ENU\"\n", plat::DefaultNexoraRoot()},
  };
  for (const Case& c : cases) {
    // The hive's path is the same in each round and only its contents change, so NexoraRoot must
    // read the file anew. An empty value and a missing one both lead to the default root.
    setenv("NEXORA_MACHINE_HIVE", folder.Write("machine.reg", c.hive).c_str(), 1);
    EXPECT_EQ(plat::NexoraRoot(), c.root) << c.hive;
  }
  setenv("NEXORA_MACHINE_HIVE", saved.c_str(), 1);
}

} // namespace
