// Both compiler libraries through their service table, as a client of the protocol drives them:
// the lock, the option table, help texts and a compile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmdengine/cmx_client.h"
#include "modcomp/tests/capture.h"
#include "platform/dynamic_library.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

// One compiler library under test. rows is the length of its option table, so valid ids run from 0
// to rows - 1; framework is the word its help text must contain and the suffix of the test names.
struct Build {
  const char* library;
  int rows;
  const char* framework;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the library name for a
// parameter instead of its raw bytes.
void PrintTo(const Build& build, std::ostream* out) {
  *out << build.library;
}
// The row count also tells the builds apart: "rows > 31" is false for 31, whose last id is 30, and
// true for 34. Ids 31 and 33 are therefore table rows in the second library only.
const Build kBuilds[] = {{"modcomp_tarvo", 31, "Tarvo"}, {"modcomp_brevik", 34, "Brevik"}};

// SetUp only attaches the client. Taking the lock is left to the tests, because some of them check
// what happens before Init.
class ServiceTest : public ::testing::TestWithParam<Build> {
protected:
  void SetUp() override {
    CapturedPieces().clear();
    ASSERT_TRUE(client_.Attach(GetParam().library)) << GetParam().library;
  }
  // Runs even when an ASSERT has ended the test early, so a held lock does not spill over into the
  // next test of the process.
  void TearDown() override { client_.Unlock(); }
  CCmxClient client_;
};

TEST_P(ServiceTest, HoldsTheLockFromInitToExecute) {
  EXPECT_EQ(client_.SetOptionFlag(0, false), CMX_SEQUENCE);
  // A non-null dummy that is never dereferenced: it shows that the refused call itself sets the
  // out pointer to null.
  const CmxCommandInfo* info = reinterpret_cast<const CmxCommandInfo*>(1);
  EXPECT_EQ(client_.GetCommand(0, &info), CMX_SEQUENCE);
  EXPECT_EQ(info, nullptr);
  // An Init that ends in CMX_UNAVAILABLE still leaves the lock taken. The next Init reports
  // CMX_SECONDARY_LOCKED, and only after Unlock does one succeed.
  EXPECT_EQ(client_.Init(BuildRoot(), Capture, "other"), CMX_UNAVAILABLE);
  EXPECT_EQ(client_.Init(BuildRoot(), Capture, ""), CMX_SECONDARY_LOCKED);
  client_.Unlock();
  ASSERT_EQ(client_.Init(BuildRoot(), Capture, ""), CMX_OK);
  EXPECT_EQ(client_.Init(BuildRoot(), Capture, ""), CMX_SECONDARY_LOCKED);
  // Execute refuses two models, but unlike a finished compile this refusal keeps the session open,
  // which the option calls below depend on.
  char* two[] = {const_cast<char*>("a.kx"), const_cast<char*>("b.kx")};
  EXPECT_EQ(client_.Execute(2, two).code, CMX_INVALID_VALUE);
  EXPECT_EQ(client_.SetOptionString(15, "0"), CMX_INVALID_VALUE); // still locked
  EXPECT_EQ(client_.SetOptionString(15, "4"), CMX_OK);
}

TEST_P(ServiceTest, ListsItsOptionTable) {
  ASSERT_EQ(client_.Init(BuildRoot(), Capture, ""), CMX_OK);
  struct Row {
    int id;
    int letter;
    const char* name;
    uint32_t flags;
    int setter, type, help;
  };
  // A sample of the table, looked up by id. A letter of 0 means no short name, and a help id of 0
  // means no help text.
  const Row rows[] = {
      {0, 'w', "ignorecwd", 0, 0, 0, 374},   {4, 0, "stmtinfo", 0x10, 0, 0, 0},
      {5, 0, "multitasking", 0x01, 0, 0, 0}, {10, 'I', "include", 0x02, 1, 1, 368},
      {11, 'D', "define", 0x02, 1, 1, 366},  {14, 'O', "basename", 0, 1, 1, 370},
      {25, 'F', "final", 0x10, 1, 1, 385},   {26, 'P', "programid", 0, 1, 1, 376},
      {30, 0, "mode", 0x12, 1, 1, 0},        {31, 0, "nvmax", 0, 2, 2, 564},
      {33, 0, "fbmax", 0, 2, 2, 566},
  };
  for (const Row& r : rows) {
    const CmxCommandInfo* info = nullptr;
    int result = client_.GetCommand(r.id, &info);
    // With 31 rows, ids 31 and 33 lie past the end and must be refused; with 34 rows they must be
    // found.
    if (r.id >= GetParam().rows) {
      EXPECT_EQ(result, CMX_INVALID_COMMAND) << r.name;
      continue;
    }
    // Has to be an ASSERT, since info is dereferenced right after it.
    ASSERT_EQ(result, CMX_OK) << r.name;
    EXPECT_EQ(info->shortName, r.letter) << r.name;
    EXPECT_STREQ(info->longName, r.name);
    EXPECT_EQ(info->flags, r.flags) << r.name;
    EXPECT_EQ(info->setter, r.setter) << r.name;
    EXPECT_EQ(info->valueType, r.type) << r.name;
    EXPECT_EQ(info->helpTextId, r.help) << r.name;
  }
  const CmxCommandInfo* info = nullptr;
  // Both edges of the range: one below the first id, and the row count itself, which is one past
  // the last.
  EXPECT_EQ(client_.GetCommand(-1, &info), CMX_INVALID_COMMAND);
  EXPECT_EQ(client_.GetCommand(GetParam().rows, &info), CMX_INVALID_COMMAND);
  EXPECT_EQ(client_.GetCommand(0, nullptr), CMX_UNSPECIFIED);
}

TEST_P(ServiceTest, ServesTheHelpTextsOfItsMessageFile) {
  ASSERT_EQ(client_.Init(BuildRoot(), Capture, ""), CMX_OK);
  std::string text;
  // Negative text ids ask for general texts that belong to no single option.
  EXPECT_EQ(client_.GetHelpText(0, -1, text), CMX_OK);
  EXPECT_NE(text.find(GetParam().framework), std::string::npos) << text;
  EXPECT_EQ(client_.GetHelpText(0, -2, text), CMX_OK);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(client_.GetHelpText(14, 370, text), CMX_OK);
  EXPECT_NE(text.find("output"), std::string::npos) << text;
  // The text id must be the option's own: the table gives 370 for option 14, so 371 is refused.
  // Option 4 has help id 0 and so nothing to serve, while 99 is past the end of both tables and
  // fails as an option id.
  EXPECT_EQ(client_.GetHelpText(14, 371, text), CMX_UNAVAILABLE);
  EXPECT_EQ(client_.GetHelpText(4, 0, text), CMX_UNAVAILABLE);
  EXPECT_EQ(client_.GetHelpText(99, 1, text), CMX_INVALID_COMMAND);
  int nvmax = client_.GetHelpText(31, 564, text);
  EXPECT_EQ(nvmax, GetParam().rows > 31 ? CMX_OK : CMX_INVALID_COMMAND);
}

TEST_P(ServiceTest, ExecuteCompilesAndReleasesTheLock) {
  plat_test::ScratchFolder folder;
  std::filesystem::path previous = std::filesystem::current_path();
  // The model and the expected output are relative names, so the working directory must be the
  // scratch folder until the end of the test.
  std::filesystem::current_path(folder.Path(""));
  folder.Write("dev.kx", "network output unsigned int nvoValue;\n");
  ASSERT_EQ(client_.Init(BuildRoot(), Capture, ""), CMX_OK);
  EXPECT_EQ(client_.SetOptionFlag(0, false), CMX_OK);
  // Option 14 is the base name, which is why the output checked below is node.kxt and not dev.kxt.
  EXPECT_EQ(client_.SetOptionString(14, "node"), CMX_OK);
  EXPECT_EQ(client_.SetOptionString(26, "9F:FF:FF:00:00:00:04:00"), CMX_OK);
  EXPECT_EQ(client_.SetOptionString(11, GetParam().rows > 31 ? "_BREVIK" : "_TARVO"), CMX_OK);
  EXPECT_EQ(client_.SetOptionString(10, "/usr/include"), CMX_OK);
  // Accepted in both builds, although GetCommand finds no row 31 in the smaller table.
  EXPECT_EQ(client_.SetOptionNumber(31, 100), CMX_OK);
  char* model[] = {const_cast<char*>("dev.kx")};
  CmxResult result = client_.Execute(1, model);
  EXPECT_EQ(result.code, 0) << CapturedText();
  EXPECT_EQ(result.data1, 0);
  EXPECT_EQ(result.data2, 0);
  EXPECT_TRUE(std::filesystem::exists("node.kxt"));
  // Execute has released the lock, so options are out of sequence again until another Init.
  EXPECT_EQ(client_.SetOptionFlag(0, false), CMX_SEQUENCE);
  std::filesystem::current_path(previous);
}

TEST_P(ServiceTest, NvMaxLowersTheBrevikLimitOrWarns) {
  ASSERT_EQ(client_.Init(BuildRoot(), Capture, ""), CMX_OK);
  CapturedPieces().clear();
  bool brevik = GetParam().rows > 31;
  struct Case {
    int value;
    bool warns; // in the Brevik build; the Tarvo build stores nothing and never warns
  };
  // The order matters because an accepted value becomes the new limit: 254 passes and 255 warns,
  // then 100 lowers the limit, so 101 warns although it is below 254.
  const Case cases[] = {{254, false}, {255, true}, {100, false}, {101, true}, {-1, true}};
  for (const Case& c : cases) {
    CapturedPieces().clear();
    // A value that draws the warning still returns CMX_OK; only the message text tells the cases
    // apart.
    EXPECT_EQ(client_.SetOptionNumber(31, c.value), CMX_OK);
    bool warned = CapturedText().find("[MDC#567]") != std::string::npos;
    EXPECT_EQ(warned, brevik && c.warns) << c.value;
  }
}

TEST_P(ServiceTest, TheRawTableRefusesMissingOutPointersWithoutWritingThroughThem) {
  plat::DynamicLibrary library;
  ASSERT_TRUE(library.Open(GetParam().library, reinterpret_cast<const void*>(&Capture)));
  auto* table = static_cast<const CmxInterfaceTable*>(library.FindOwnSymbol("CmxInterface"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->version, 1u);
  EXPECT_EQ(table->SetOptionFlag, table->SetOptionNumber); // one wrapper serves both
  // The sequence check comes before the pointer check: the same call gives CMX_SEQUENCE here and
  // CMX_UNSPECIFIED once Init has succeeded.
  EXPECT_EQ(table->GetHelpText(0, -1, nullptr), CMX_SEQUENCE);
  ASSERT_EQ(table->Init(BuildRoot(), Capture, nullptr), CMX_OK);
  EXPECT_EQ(table->GetHelpText(0, -1, nullptr), CMX_UNSPECIFIED);
  EXPECT_EQ(table->GetCommand(0, nullptr), CMX_UNSPECIFIED);
  // Another dummy address, which the failing call must replace with null.
  char* text = reinterpret_cast<char*>(1);
  EXPECT_EQ(table->GetHelpText(14, 371, &text), CMX_UNAVAILABLE);
  EXPECT_EQ(text, nullptr);
  table->Unlock();
}

// Names the instances by framework, as in Builds/ServiceTest.ListsItsOptionTable/Tarvo. The
// suffixes must be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Builds, ServiceTest, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.framework); });

} // namespace
} // namespace modcomp_test
