/*
 * Checks how library names turn into files on disk and how opened libraries behave, using small
 * test libraries in the build tree's lib folder. The tests pass Here(), an address inside this
 * test program, as the asker whose surroundings a bare name is looked up in. They may share one
 * process, and with it the loader's list of loaded libraries, so the test that needs a first load
 * checks for that before it opens anything.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include "platform/paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The function serves only as an address: it lies in whichever module this code is linked into,
// and that module counts as the asker.
const void* Here() {
  return reinterpret_cast<const void*>(&Here);
}

TEST(DynamicLibrary, ResolvesBareNamesInTheLibraryFolder) {
  std::string lib = plat::JoinPath(NEXORA_BUILD_DIR, "lib/libplattest_a.so");
  for (const char* name : {"plattest_a", "plattest_a.dll", "libplattest_a.so", "PLATTEST_A.DLL"}) {
    SCOPED_TRACE(name);
    std::string resolved = plat::ResolveLibrary(name, Here());
    // The file is libplattest_a.so, so the prefix and the ending may differ in the name asked for,
    // but the upper-case spelling matches nothing.
    if (std::string(name) == "PLATTEST_A.DLL") {
      EXPECT_EQ(resolved, "") << "library names keep their case";
    } else {
      EXPECT_EQ(resolved, plat::CanonicalPath(lib));
    }
  }
  // A name with a folder comes back unchanged, with no check that the file exists; a bare name
  // that is not found gives an empty text.
  EXPECT_EQ(plat::ResolveLibrary("/some/where/libx.so", Here()), "/some/where/libx.so");
  EXPECT_EQ(plat::ResolveLibrary("no_such_library", Here()), "");
}

TEST(DynamicLibrary, ALinkBesideTheAskerResolvesToTheFileItNames) {
  std::string lib = plat::JoinPath(NEXORA_BUILD_DIR, "lib/libplattest_a.so");
  std::string link = plat::JoinPath(plat::ModuleFolder(Here()), "libplattest_linked.so");
  // A link left by an interrupted run would make symlink fail with EEXIST.
  std::remove(link.c_str());
  ASSERT_EQ(symlink(lib.c_str(), link.c_str()), 0);
  EXPECT_EQ(plat::ResolveLibrary("plattest_linked", Here()), plat::CanonicalPath(lib));
  std::remove(link.c_str());
}

TEST(DynamicLibrary, AModulePathIsCanonicalHoweverItsLibraryWasOpened) {
  std::string lib = plat::CanonicalPath(plat::JoinPath(NEXORA_BUILD_DIR, "lib/libplattest_a.so"));
  // RTLD_NOLOAD gives a handle only if the library is already loaded. A loaded library keeps the
  // path it was first opened by, so the path through the link would then go untested.
  ASSERT_EQ(dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "loaded by an earlier test";
  char tmpl[] = "/tmp/nxdlXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string linked = std::string(tmpl) + "/lib";
  ASSERT_EQ(symlink(plat::DirName(lib).c_str(), linked.c_str()), 0);
  {
    // The loader names the library by the path through the link.
    plat::DynamicLibrary byLink;
    ASSERT_TRUE(byLink.Open(linked + "/libplattest_a.so", Here())) << byLink.Error();
    EXPECT_EQ(plat::ModulePath(byLink.FindOwnSymbol("nxProbe")), lib);
  }
  plat::DynamicLibrary byName;
  ASSERT_TRUE(byName.Open("plattest_a", Here())) << byName.Error();
  EXPECT_EQ(byName.Path(), lib);
  EXPECT_EQ(plat::ModulePath(byName.FindOwnSymbol("nxProbe")), lib);
  // The link goes first, because rmdir removes only an empty folder.
  std::remove(linked.c_str());
  rmdir(tmpl);
}

TEST(DynamicLibrary, NeverSearchesTheCurrentFolder) {
  char tmpl[] = "/tmp/nxdlXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string planted = std::string(tmpl) + "/libplanted.so";
  std::FILE* f = std::fopen(planted.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string cwd = plat::CurrentFolder();
  ASSERT_EQ(chdir(tmpl), 0);
  EXPECT_EQ(plat::ResolveLibrary("planted", Here()), "");
  // The check above is an EXPECT, so the old folder is restored even if it fails.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  std::remove(planted.c_str());
  rmdir(tmpl);
}

TEST(DynamicLibrary, FindsOnlyItsOwnSymbols) {
  plat::DynamicLibrary a, b;
  ASSERT_TRUE(a.Open("plattest_a", Here())) << a.Error();
  ASSERT_TRUE(b.Open("plattest_b", Here())) << b.Error();
  const int* probe = static_cast<const int*>(a.FindOwnSymbol("nxProbe"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(*probe, 42);
  // A plain dlsym on b's handle also searches the libraries b links, and would find nxProbe there.
  EXPECT_EQ(b.FindOwnSymbol("nxProbe"), nullptr) << "found only in a library that b links";
  EXPECT_NE(b.FindOwnSymbol("nxReadProbe"), nullptr);
  EXPECT_TRUE(b.Close());
  EXPECT_TRUE(a.Close());
}

TEST(DynamicLibrary, ShareKeepsTheLibraryLoaded) {
  plat::DynamicLibrary a;
  ASSERT_TRUE(a.Open("plattest_a", Here()));
  plat::DynamicLibrary copy;
  ASSERT_TRUE(copy.Share(a));
  EXPECT_EQ(copy.Path(), a.Path());
  const void* before = copy.FindOwnSymbol("nxProbe");
  ASSERT_TRUE(a.Close());
  // The same address after a has closed shows that the copy holds the library by itself.
  EXPECT_EQ(copy.FindOwnSymbol("nxProbe"), before);
}

TEST(DynamicLibrary, ReportsAFailedLoadOnOneLine) {
  plat::DynamicLibrary lib;
  EXPECT_FALSE(lib.Open("no_such_library", Here()));
  EXPECT_FALSE(lib.Error().empty());
  EXPECT_EQ(lib.Error().find('\n'), std::string::npos);
  char tmpl[] = "/tmp/nxbadXXXXXX.so";
  // The 3 is the length of the ".so" ending, which mkstemps leaves alone behind the six X
  // characters it fills in.
  int fd = mkstemps(tmpl, 3);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "not a library\n", 14), 14);
  close(fd);
  EXPECT_FALSE(lib.Open(tmpl, Here()));
  EXPECT_NE(lib.Error().find(tmpl), std::string::npos);
  EXPECT_EQ(lib.Error().find('\n'), std::string::npos);
  std::remove(tmpl);
}

} // namespace
