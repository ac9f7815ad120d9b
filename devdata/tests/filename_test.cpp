// CFilename on POSIX paths: normalisation, parts, joins, absolute and relative forms, search
// and file operations.
#include "devdata/filename.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "devdata/tests/test_support.h"
#include "platform/exception.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using devdata_test::ReadFile;
using devdata_test::TempFolder;
using devdata_test::UseHives;

// The installation root that the macros expand to in these tests: $StdTypes$ becomes
// /opt/nx/Types. The expected paths below are built on it.
const char kMachine[] = "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
                        "\"Nexora Path\"=\"/opt/nx\"\n";

// Goes through assignment from text on purpose. Writing "CFilename f = text" would call the
// constructor, which leaves the text as it is.
std::string Assigned(const char* text) {
  CFilename f;
  f = text;
  return f;
}

// The current folder belongs to the whole process, so each test saves it first and puts it back at
// the end.
class FilenameTest : public ::testing::Test {
protected:
  void SetUp() override {
    UseHives(tmp_, kMachine, "");
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    // Runs before tmp_ is destroyed, so the process has left the temporary folder by then.
    fs::current_path(cwd_);
    devdata_test::ResetMacros();
  }
  TempFolder tmp_;
  fs::path cwd_;
};

TEST_F(FilenameTest, TextAssignmentNormalisesConstructionDoesNot) {
  // A ".." removes the name before it, except the first name of a relative path: "a/b/../../c"
  // loses "b/.." and stops at "a/../c". At the root it is dropped, so "/a/../b" gives "/b". A path
  // that starts with two slashes keeps its later double slash too.
  struct Case {
    const char* text;
    const char* normal;
  } cases[] = {
      {"/a/b/../c//d.xml", "/a/c/d.xml"},
      {"\\a\\b\\..\\c\\\\d.xml", "/a/c/d.xml"},
      {"C:\\proj\\x.kx", "C:/proj/x.kx"},
      {"/a/../b", "/b"},
      {"a/../b", "a/../b"},
      {"../../x", "../../x"},
      {"a/b/../../c", "a/../c"},
      {"./a/./b", "./a/b"},
      {"dir./x", "dir./x"},
      {"//server/share//x", "//server/share//x"},
      {"a///b", "a/b"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Assigned(c.text), c.normal) << c.text;
  EXPECT_EQ(CFilename("/a/b/../c//d.xml"), "/a/b/../c//d.xml");
  CFilename copy;
  // Assigning another CFilename copies its text unchanged; only assignment from plain text
  // normalises.
  copy = CFilename("x//y");
  EXPECT_EQ(copy, "x//y");
}

TEST_F(FilenameTest, SplitsPathsIntoParts) {
  // The extension starts at the first dot of the last name, not the last dot, and is returned in
  // upper case.
  CFilename f("/dir/archive.tar.gz");
  EXPECT_EQ(f.GetName(), "archive");
  EXPECT_EQ(f.GetExt(), ".TAR.GZ");
  EXPECT_EQ(f.GetNameExt(), "archive.tar.gz");
  EXPECT_EQ(f.GetPath(), "/dir");
  EXPECT_EQ(f.GetDir(), "/dir");
  EXPECT_EQ(CFilename("/a.xml").GetPath(), "/");
  // Without a folder part GetPath is empty, while GetDir returns the name itself.
  EXPECT_EQ(CFilename("a.xml").GetPath(), "");
  EXPECT_EQ(CFilename("a.xml").GetDir(), "a.xml");
  // A leading dot belongs to the name, and a dot in a folder name, as in the next line, starts no
  // extension.
  EXPECT_EQ(CFilename(".profile").GetName(), ".profile");
  EXPECT_EQ(CFilename("/a.d/b").GetExt(), "");
  EXPECT_EQ(CFilename("\\x").GetRoot(), "/");
  EXPECT_EQ(CFilename("ab").GetLastChar(), 'b');
  EXPECT_EQ(CFilename("").GetLastChar(), '\0');
  struct Seg {
    const char* path;
    // Slashes are not counted as such: the root alone has 0 segments, and a trailing slash adds
    // none.
    int count;
  } segs[] = {{"/", 0}, {"/a", 1}, {"/a/b/c.xml", 3}, {"a/b", 2}, {"/a/b/", 2}, {"", 0}};
  for (const Seg& s : segs)
    EXPECT_EQ(CFilename(s.path).GetSegmentCount(), s.count) << s.path;
  CFilename p("/a/b/c.xml");
  EXPECT_EQ(p.GetPathSegment(0), "/a");
  EXPECT_EQ(p.GetPathSegment(1), "/a/b");
  // An index out of range is clamped: -4 gives the first segment and 9 the whole path.
  EXPECT_EQ(p.GetPathSegment(-4), "/a");
  EXPECT_EQ(p.GetPathSegment(9), "/a/b/c.xml");
  CFilename d("/a/b//");
  // Each step drops the last name together with the slashes after it. The root is a step of its
  // own, and after it the text is empty.
  EXPECT_EQ(--d, "/a");
  EXPECT_EQ(--d, "/");
  EXPECT_EQ(--d, "");
}

TEST_F(FilenameTest, JoinsWithOneSlash) {
  // No slash is put in when the left side ends with a dot or the right side starts with a dot or a
  // blank. So "a" + ".xml" adds an extension, but ".." + "x" gives "..x" and not a path into the
  // parent. A backslash at the end of the left side does not count as a slash: one is added after
  // it.
  struct Case {
    const char* left;
    const char* right;
    const char* joined;
  } cases[] = {
      {"/a", "b", "/a/b"},    {"/a/", "/b", "/a/b"}, {"a", ".xml", "a.xml"},
      {"dir.", "x", "dir.x"}, {"..", "x", "..x"},    {"", "b", "b"},
      {"/a", "", "/a"},       {"a", " b", "a b"},    {"a\\", "b", "a\\/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFilename(c.left) + c.right, c.joined) << c.left << " + " << c.right;
    // The same join with plain text on the left, which uses the other operator.
    EXPECT_EQ(c.left + CFilename(c.right), c.joined) << c.left << " + " << c.right;
  }
  CFilename f("/p");
  // Only the last name of the argument is used; its folder is ignored.
  f.AppendName("/other/name.kx");
  EXPECT_EQ(f, "/p/name.kx");
  // AppendExt replaces an extension that is there, with or without a dot in the argument, and an
  // empty argument removes it. The dot in "/d.1" is left alone, and ".profile" counts as having no
  // extension, so it gains one.
  struct Ext {
    const char* path;
    const char* ext;
    const char* result;
  } exts[] = {{"/d.1/file.old", "xml", "/d.1/file.xml"},
              {"file", "xml", "file.xml"},
              {"/d.1/file.old", ".xml", "/d.1/file.xml"},
              {".profile", "x", ".profile.x"},
              {"a.b", "", "a"}};
  for (const Ext& e : exts) {
    CFilename g(e.path);
    g.AppendExt(e.ext);
    EXPECT_EQ(g, e.result) << e.path;
  }
}

TEST_F(FilenameTest, ClassifiesAbsoluteRelativeAndMacroPaths) {
  EXPECT_TRUE(CFilename("/x").IsAbsolute());
  // A path that starts with a known macro counts as absolute, while AbsPathName below is false for
  // the same text. An unknown macro is an ordinary relative name.
  EXPECT_TRUE(CFilename("$StdTypes$/x").IsAbsolute());
  EXPECT_FALSE(CFilename("$NoSuch$/x").IsAbsolute());
  EXPECT_TRUE(CFilename("x/y").IsRelative());
  EXPECT_TRUE(CFilename("").IsRelative());
  EXPECT_TRUE(CFilename("/x").AbsPathName());
  EXPECT_FALSE(CFilename("$StdTypes$/x").AbsPathName());
  EXPECT_TRUE(CFilename("./x").CurDirRelPathName());
  // True for a ".." inside the path as well, not only for a leading dot.
  EXPECT_TRUE(CFilename("a/../b").CurDirRelPathName());
  EXPECT_FALSE(CFilename("a/b").CurDirRelPathName());
  EXPECT_TRUE(CFilename("$StdTypes$/x").IncludesMacro());
  EXPECT_FALSE(CFilename("$NoSuch$/x").IncludesMacro());
  EXPECT_FALSE(CFilename("a$b").IncludesMacro());
}

TEST_F(FilenameTest, MakesPathsAbsolute) {
  fs::current_path(tmp_.Path());
  // Asked from the platform after the change, because the system may report the folder in another
  // spelling than tmp_.Path(), for example when a symbolic link is part of it.
  std::string cwd = plat::CurrentFolder();
  // A null or empty base means the current folder, and an empty path gives the base, normalised. A
  // macro is also expanded in the middle of a path: "/proj" and "sub/$StdTypes$" make
  // "/proj/sub/opt/nx/Types". With an unknown macro in front, the current folder is used even
  // though a base is given.
  struct Case {
    const char* path;
    const char* base;
    std::string absolute;
  } cases[] = {
      {"$StdTypes$/x.xml", "/proj", "/opt/nx/Types/x.xml"},
      {"sub/x.xml", "/proj", "/proj/sub/x.xml"},
      {"sub\\x.xml", "/proj/", "/proj/sub/x.xml"},
      {"./sub/../x.xml", "/proj", "/proj/x.xml"},
      {"/x.xml", "/proj", "/x.xml"},
      {"", "/proj//a", "/proj/a"},
      {"x.xml", nullptr, cwd + "/x.xml"},
      {"x.xml", "", cwd + "/x.xml"},
      {"$NoSuch$/x", "/proj", cwd + "/$NoSuch$/x"},
      {"sub/$StdTypes$", "/proj", "/proj/sub/opt/nx/Types"},
      {"x.xml", "$StdTypes$", "/opt/nx/Types/x.xml"},
  };
  for (const Case& c : cases) {
    // Starts with a text no case expects, so an output that was not written shows up.
    CFilename out("unchanged");
    EXPECT_TRUE(CFilename(c.path).GetAbsolute(out, c.base));
    EXPECT_EQ(out, c.absolute) << c.path;
  }
}

TEST_F(FilenameTest, MakesPathsRelativeOrMacroForms) {
  // A file under the base loses the base, and one under the base's parent gets a single "../".
  // Otherwise a macro is tried, and the longest match wins: StdXcvr.xml becomes $STDXCVRTYP$ and
  // not $STDTYPES$ with a file name. If nothing fits, or the path is the base itself, it stays as
  // it is.
  struct Case {
    const char* path;
    const char* base;
    const char* relative;
  } cases[] = {
      {"/proj/sub/x.xml", "/proj", "sub/x.xml"},
      {"/opt/nx/Types/sub/a.xml", "$StdTypes$", "sub/a.xml"},
      {"/proj/lib/x.xml", "/proj/main", "../lib/x.xml"},
      {"/other/x.xml", "/proj/main", "/other/x.xml"},
      {"/opt/nx/Types/StdXcvr.xml", "/proj/main", "$STDXCVRTYP$"},
      {"/opt/nx/Types/Other.xml", "/proj", "$STDTYPES$/Other.xml"},
      {"/opt/nx/KestrixC/Include/a.h", "", "$STDINCLUDE$/a.h"},
      {"$StdTypes$/a.xml", "/proj", "$StdTypes$/a.xml"},
      {"/proj", "/proj", "/proj"},
      {"/a/x", "/a", "x"},
      {"/b/x", "/a", "/b/x"},                  // the parent of /a would be the root
      {"/Proj/sub/x", "/proj", "/Proj/sub/x"}, // names compare exactly
  };
  for (const Case& c : cases) {
    CFilename out;
    EXPECT_TRUE(CFilename(c.path).GetRelative(out, c.base));
    EXPECT_EQ(out, c.relative) << c.path << " from " << c.base;
  }
  CFilename fit;
  CFilename("/opt/nx/Images/p.bmp").GetBestFit(fit);
  EXPECT_EQ(fit, "$STDIMAGES$/p.bmp"); // the first of equal lengths wins over $IMG$
  // The item that removes most wins, not the first: "/inc" would leave "a/b.h", "/inc/a" leaves
  // "b.h". "/inc/a/b" is the start of the text but not a folder of the file, so it does not count.
  EXPECT_EQ(CFilename("/inc/a/b.h").GetRelativePathName("/inc;/inc/a;;/inc/a/b"), "b.h");
  EXPECT_EQ(CFilename("/inc/a/b.h").GetRelativePathName("/x;/INC"), "/inc/a/b.h");
  // Empty items keep their place in the count. An index past the end gives an empty text too, so
  // the result alone does not tell the two apart.
  EXPECT_EQ(GetSearchPathItem("a;;c", 1), "");
  EXPECT_EQ(GetSearchPathItem("a;;c", 2), "c");
  EXPECT_EQ(GetSearchPathItem("a", 3), "");
}

TEST_F(FilenameTest, FindsFilesAlongASearchPath) {
  tmp_.Write("one/a.h", "");
  tmp_.Write("two/b.h", "");
  tmp_.Write("three/c.h", "");
  tmp_.Write("work/.hidden/d.h", "");
  fs::current_path(tmp_.Path() / "work");
  std::string root = plat::CurrentFolder();
  // Cuts off the five characters of "/work" to get the parent folder.
  root = root.substr(0, root.size() - 5);
  // One item is written with a backslash, and the empty item stands before the folder that holds
  // c.h: the search ends there.
  std::string search = root + "/one;" + root + "\\two;;" + root + "/three";
  CFilename found("unchanged");
  EXPECT_TRUE(CFilename("b.h").FindFile(found, search.c_str()));
  EXPECT_EQ(found, root + "/two/b.h");
  EXPECT_FALSE(CFilename("c.h").FindFile(found, search.c_str())); // behind the empty item
  // A failed search leaves the output from the call before.
  EXPECT_EQ(found, root + "/two/b.h");
  // Found under the current folder, which the search path does not name.
  EXPECT_TRUE(CFilename(".hidden/d.h").FindFile(found, search.c_str()));
  EXPECT_EQ(found, root + "/work/.hidden/d.h");
  EXPECT_TRUE(CFilename("../one/./a.h").FindFile(found, nullptr));
  EXPECT_EQ(found, root + "/one/a.h");
  EXPECT_TRUE(CFilename("a.h").FileExists(found, (root + "/one").c_str()));
  EXPECT_FALSE(CFilename("a.h").FileExists(found, (root + "/two").c_str()));
}

TEST_F(FilenameTest, SmooshesLongPaths) {
  // The path has 26 characters, so a limit of 26 leaves it whole. Below that, leading folders give
  // way to "..." until the text fits: 25 gives 24 characters and 20 gives 19.
  CFilename f("/alpha/beta/gamma/file.txt");
  EXPECT_EQ(f.Smoosh(26), "/alpha/beta/gamma/file.txt");
  EXPECT_EQ(f.Smoosh(25), "/.../beta/gamma/file.txt");
  EXPECT_EQ(f.Smoosh(20), "/.../gamma/file.txt");
  EXPECT_EQ(f.Smoosh(15), "/.../file.txt");
  EXPECT_EQ(f.Smoosh(10), "file.txt");
  // The file name is never cut, so the result can be longer than the limit: 8 characters here for
  // a limit of 3.
  EXPECT_EQ(f.Smoosh(3), "file.txt");
  EXPECT_EQ(CFilename("alpha/beta/file.txt").Smoosh(16), ".../file.txt");
}

TEST_F(FilenameTest, FileOperations) {
  CFilename file(tmp_.Write("f.txt", "12345"));
  CFilename folder(tmp_ / "d");
  EXPECT_TRUE(file.FileExists());
  EXPECT_EQ(file.FileSize(), 5u);
  EXPECT_EQ(folder.mkDir(), 0);
  // The folder exists by now: that counts as success, and the trailing slash does no harm. A file
  // of that name gives 1, a missing parent folder -1.
  EXPECT_EQ(CFilename(tmp_ / "d/").mkDir(), 0);
  EXPECT_EQ(file.mkDir(), 1);
  EXPECT_EQ(CFilename(tmp_ / "no/deeper").mkDir(), -1);
  EXPECT_TRUE(folder.FileExists()); // a folder counts too
  EXPECT_FALSE(CFilename(tmp_ / "none").FileExists());
  EXPECT_TRUE(folder.IsDirectory());
  EXPECT_FALSE(file.IsDirectory());
  EXPECT_TRUE(CFilename("/").IsDirectory());
  EXPECT_FALSE(file.ReadOnly());
  EXPECT_TRUE(file.SetReadOnly(true));
  EXPECT_TRUE(file.ReadOnly());
  // A missing file reports itself as read-only, so true does not show that the file exists.
  EXPECT_TRUE(CFilename(tmp_ / "none").ReadOnly());
  EXPECT_EQ(CFilename(tmp_ / "none").SetReadOnly(true), 0);
  // Sets both times far back, so that the effect of Touch is visible without waiting for the clock
  // to advance.
  struct timespec old[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  EXPECT_EQ(file.Touch(), 0);
  struct stat touched;
  ASSERT_EQ(stat(file.c_str(), &touched), 0);
  EXPECT_GT(touched.st_mtime, 1000);
  EXPECT_GT(touched.st_atime, 1000);
  CFilename moved(file);
  // A successful rename also changes the name the object holds. After the failed one below it
  // still names the file that exists.
  EXPECT_EQ(moved.Rename((tmp_ / "d/g.txt").c_str()), 0);
  EXPECT_EQ(moved, tmp_ / "d/g.txt");
  EXPECT_EQ(moved.Rename((tmp_ / "no/such/h.txt").c_str()), CFileException::fileNotFound);
  EXPECT_EQ(moved, tmp_ / "d/g.txt");
  EXPECT_EQ(moved.Remove(), 1); // read-only is cleared first
  // 0 means that there was nothing to remove; a folder throws instead.
  EXPECT_EQ(moved.Remove(), 0);
  EXPECT_EQ(CFilename(tmp_ / "none").FileSize(), 0u);
  EXPECT_THROW(CFilename(tmp_ / "d").Remove(), CFileException);
  EXPECT_EQ(CFilename(tmp_ / "d/x").GetShortFileName(), "");
  EXPECT_EQ(CFilename(tmp_ / "d").GetShortFileName(), tmp_ / "d"); // no short form here
}

TEST_F(FilenameTest, CopyReplacesTheDestinationOnlyWhenComplete) {
  std::string big(100000, 'x');
  CFilename source(tmp_.Write("src.bin", big));
  // An unusual mode, so that the check below shows it was carried over to the copy.
  chmod(source.c_str(), 0640);
  std::string dest = tmp_.Write("dest.bin", "old contents");
  // A second name for the old file's data. Writing into dest.bin in place would change old.bin as
  // well; putting a new file under the name leaves it alone.
  fs::create_hard_link(dest, tmp_ / "old.bin");
  EXPECT_EQ(source.CopyFileA(dest.c_str()), 0);
  EXPECT_EQ(ReadFile(dest), big);
  EXPECT_EQ(ReadFile(tmp_ / "old.bin"), "old contents"); // replaced, not rewritten
  // Must go before the folder is listed at the end, where exactly four names are expected.
  fs::remove(tmp_ / "old.bin");
  struct stat st;
  stat(dest.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  tmp_.Write("dest.bin", "old contents");
  // 2 stands for a source that cannot be read and 3 for a destination that cannot be written. In
  // both cases what was at the destination stays.
  EXPECT_EQ(CFilename(tmp_ / "missing").CopyFileA(dest.c_str()), 2);
  EXPECT_EQ(ReadFile(dest), "old contents");
  EXPECT_EQ(source.CopyFileA((tmp_ / "no/such/dest").c_str()), 3);
  // A destination that cannot be replaced (a folder) stays, and no temporary file is left.
  fs::create_directories(tmp_ / "dir");
  EXPECT_EQ(source.CopyFileA((tmp_ / "dir").c_str()), 3);
  EXPECT_TRUE(fs::is_directory(tmp_ / "dir"));
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(tmp_.Path()))
    names.insert(e.path().filename());
  // Compares the complete listing, so any leftover file would fail it. The test writes no
  // machine.reg of its own; it comes from the hive set up in SetUp.
  EXPECT_EQ(names, (std::set<std::string>{"dest.bin", "dir", "machine.reg", "src.bin"}));
}

} // namespace
