// The plain functions: their result codes for a null handle, a missing file and a failed
// write, and a document recorded through them.
#include "buildtrack/dependency_functions.h"

#include <gtest/gtest.h>

#include "buildtrack/dependency_file.h"
#include "buildtrack/tests/test_support.h"
#include "platform/system_error.h"

namespace {

// Each entry is wrapped in a lambda so that seven different signatures can share one loop. The
// other arguments are filled in, which leaves the null handle as the reason for result 6.
TEST(DependencyFunctions, RefuseANullHandle) {
  const std::function<int()> calls[] = {
      [] { return AddInFile(nullptr, "/etc/hostname", 0); },
      [] { return AddOutFile(nullptr, "/etc/hostname", 0); },
      [] { return AddSwitchI(nullptr, 1, 2); },
      [] { return AddSwitchS(nullptr, 1, "v"); },
      [] { return AddParameterI(nullptr, "n", 2); },
      [] { return AddParameterS(nullptr, "n", "v"); },
      [] { return WriteDependencyFile(nullptr, "/tmp/never.kxdep"); },
  };
  for (const auto& call : calls)
    EXPECT_EQ(call(), 6);
  // Closing returns no code, so the check here is just that a null handle does not crash the run.
  CloseDependencyFile(nullptr);
}

TEST(DependencyFunctions, RecordAToolRun) {
  bttest::TempDir dir;
  bttest::WriteFile(dir / "model.kx", "model");
  bttest::WriteFile(dir / "model.kxt", "table");
  HDEPENDENCYFILE h = OpenDependencyFile("modcomp_tarvo");
  ASSERT_NE(h, nullptr);
  // Plants a stale error so that the 0 read after the next call shows that AddInFile resets it,
  // and not that it was 0 from the start.
  plat::SetLastError(plat::ERROR_ACCESS_DENIED);
  EXPECT_EQ(AddInFile(h, (dir / "model.kx").c_str(), 0), 0);
  EXPECT_EQ(plat::GetLastError(), 0u); // cleared on entry
  // The same file spelled with "/./" and given another type. The document read back holds one
  // input, so a path is matched after its spelling is normalised and a repeat adds no second
  // entry.
  EXPECT_EQ(AddInFile(h, (dir.path() + "/./model.kx").c_str(), 1), 0);
  EXPECT_EQ(AddOutFile(h, (dir / "model.kxt").c_str(), 0), 0);
  EXPECT_EQ(AddSwitchI(h, 3, 1), 0);
  // Repeated switches are kept, unlike repeated inputs: the two (3, 1) entries and the (4, "v w")
  // one make the count of 3 below.
  EXPECT_EQ(AddSwitchI(h, 3, 1), 0);
  EXPECT_EQ(AddSwitchS(h, 4, "  v w "), 0);
  EXPECT_EQ(AddParameterI(h, "N", 1), 0);
  EXPECT_EQ(AddParameterS(h, " M ", "m"), 0);
  // A second value for N replaces the first. The file then holds M = m and N = 2, with M first
  // although N was added before it.
  EXPECT_EQ(AddParameterI(h, "N", 2), 0);
  // A name the file cannot hold is refused with the invalid-data error and recorded nowhere.
  EXPECT_EQ(AddParameterS(h, "O=P", "q"), 13);
  EXPECT_EQ(AddParameterI(h, "", 1), 13);
  std::string path = dir / "model.kxdep";
  EXPECT_EQ(WriteDependencyFile(h, path.c_str()), 0);
  CloseDependencyFile(h);

  // Reads the file with a new object after the handle is closed, so the checks below cover what
  // was really written to disk.
  CDependencyFile doc(path.c_str(), false);
  EXPECT_EQ(doc.GetProvider(), "modcomp_tarvo");
  ASSERT_EQ(doc.GetInfileCount(), 1);
  EXPECT_EQ(doc.GetInfile(0).GetType(), DEP_SOURCE_FILE);
  EXPECT_EQ(doc.GetOutfileCount(), 1);
  ASSERT_EQ(doc.GetSwitchCount(), 3);
  EXPECT_TRUE(doc.GetSwitch(1) == CKVPair(3, 1, false));
  EXPECT_TRUE(doc.GetSwitch(2) == CKVPair(4, "v w", false));
  ASSERT_EQ(doc.GetParameterCount(), 2);
  EXPECT_TRUE(doc.GetParameter(0) == CKVPair("M", "m", false));
  EXPECT_TRUE(doc.GetParameter(1) == CKVPair("N", 2, false));
}

TEST(DependencyFunctions, AMissingFileIsRefusedAndTheDocumentStaysUsable) {
  bttest::TempDir dir;
  HDEPENDENCYFILE h = OpenDependencyFile("p");
  std::string missing = dir / "missing.h";
  // The two kinds of file report a missing path differently: 5 for an input, 2 for an output. A
  // null input path counts as missing too.
  EXPECT_EQ(AddInFile(h, missing.c_str(), 2), 5);
  EXPECT_EQ(AddOutFile(h, missing.c_str(), 0), 2);
  EXPECT_EQ(AddInFile(h, nullptr, 2), 5);
  std::string path = dir / "x.kxdep";
  EXPECT_EQ(WriteDependencyFile(h, path.c_str()), 0);
  CloseDependencyFile(h);
  CDependencyFile doc(path.c_str(), false);
  EXPECT_EQ(doc.GetInfileCount(), 0);
  EXPECT_EQ(doc.GetOutfileCount(), 0);
}

TEST(DependencyFunctions, AFailedWriteIsNeverReportedAsSuccess) {
  bttest::TempDir dir;
  HDEPENDENCYFILE h = OpenDependencyFile("p");
  // The parent folders do not exist and are not created by the write, so it ends with 6, as it
  // does for a null path.
  EXPECT_EQ(WriteDependencyFile(h, (dir / "no/folder/x.kxdep").c_str()), 6);
  EXPECT_EQ(WriteDependencyFile(h, nullptr), 6);
  // The file opens but the data is lost: the cause comes back.
  EXPECT_EQ(WriteDependencyFile(h, "/dev/full"), static_cast<int>(plat::ERROR_DISK_FULL));
  std::string path = dir / "x.kxdep";
  // The same handle still writes a complete document after three failed attempts.
  EXPECT_EQ(WriteDependencyFile(h, path.c_str()), 0);
  EXPECT_EQ(CDependencyFile(path.c_str(), false).GetProvider(), "p");
  CloseDependencyFile(h);
}

} // namespace
