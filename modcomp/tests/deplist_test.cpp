// A chip build's record of what a compile read: the listing (.dep) with its statistics and
// result, and the dependency file (.kxdep) that buildtrack reads back.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buildtrack/dependency_file.h"
#include "modcomp/tests/phase_fixture.h"
#include "modcomp/tests/reported.h"
#include "platform/strings.h"
#include "platform/tests/scratch_folder.h"

namespace modcomp_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEpoch = "Thu Jan  1 00:00:00 1970\n"; // ctime of 0, with TZ=UTC

/// One input file as the compile should list and record it.
struct Input {
  char kind;
  std::string name; // as written
  std::string path; // full path
  int type;         // in the dependency file
};

/// Compiles in a scratch folder `work/`, with an installation root of its own beside it: the
/// build's system headers and its Tarvo message file under this build's name, dorozed.str.
class ChipCompileTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = folder_.Path("root");
    work_ = folder_.Path("work");
    const std::string build = BuildRoot();
    const std::string include = root_ + "/" INCLUDE_FOLDER "/";
    const std::string messages = root_ + "/" MESSAGES_FOLDER "/";
    fs::create_directories(include);
    fs::create_directories(messages);
    InstallTypeLibrary(root_ + "/" TYPELIB_FOLDER);
    fs::create_directories(work_);
    for (const char* header : {"corvane.h", "modnvlen.h"})
      fs::copy_file(build + "/" INCLUDE_FOLDER "/" + header, include + header);
    fs::copy_file(build + "/" MESSAGES_FOLDER "/dorozedf.str", messages + "dorozed.str");
    std::ofstream(include + "sys.h") << "extern int systemValue;\n";
    folder_.Write("work/local.h", "extern int localValue;\n");
    folder_.Write("work/dev.kx", "#include \"local.h\"\n#include <sys.h>\n"
                                 "extern unsigned int deviceValue;\n");
    previous_ = fs::current_path();
    fs::current_path(work_);
    Start(Capture);
  }
  void TearDown() override {
    fs::current_path(previous_);
    ResetCompilerState();
  }
  /// A fresh session, as every compile has.
  void Start(CmxMessageCallback callback) {
    ResetCompilerState();
    CapturedPieces().clear();
    ASSERT_EQ(MdcInit(root_.c_str(), callback), 1) << CapturedText();
    MdcSetOptionFlag(OPT_REGRESSION, 1);
    ASSERT_EQ(MdcSetOptionString(OPT_DEFINE, "WITH_LOCAL"), 0);
    ASSERT_TRUE(CapturedPieces().empty()) << CapturedText();
  }
  /// The files dev.kx reads, in the order it opens them.
  std::vector<Input> Inputs() const {
    const std::string include = root_ + "/" INCLUDE_FOLDER "/";
    return {{'A', "dev.kx", work_ + "/dev.kx", 0},
            {'S', "corvane.h", include + "corvane.h", 1},
            {'S', "modnvlen.h", include + "modnvlen.h", 1},
            {'I', "local.h", work_ + "/local.h", 2},
            {'S', "sys.h", include + "sys.h", 1}};
  }
  /// The listing's line of an input file, in regression mode.
  static std::string ListingLine(const Input& in) {
    return std::string(1, in.kind) + "?" + in.name + "?" + plat::ToUpper(in.path) + "?" +
           std::to_string(fs::file_size(in.path)) + " " + kEpoch;
  }
  /// A whole listing in regression mode, with these file lines (none when the compile failed
  /// before the list) and the result line.
  static std::string Listing(const std::string& files, const char* result) {
    return std::string("modcomp - Corvane Kestrix C Compiler\n"
                       "Version #.##.##\n"
                       "COPYRIGHT NOTICE\n"
                       "Run on ") +
           kEpoch + "\n" + files +
           "\nPost-mortem compiler statistics:\n"
           "Total run time = 0 seconds.\n"
           "Compiler memory usage = 0 bytes.\n" +
           result;
  }
  static std::string FileList(const std::vector<Input>& inputs) {
    std::string list = "File dependency information:\n";
    for (const Input& in : inputs)
      list += ListingLine(in);
    return list + "End of file dependency list.\n";
  }
  /// Checks that a dependency file holds these inputs, as they are now, and the session's two
  /// options.
  static void ExpectRecord(const CDependencyFile& record, const std::vector<Input>& inputs) {
    EXPECT_EQ(record.GetProvider(), "KESTRIX C Compiler");
    ASSERT_EQ(record.GetInfileCount(), static_cast<int>(inputs.size()));
    for (size_t i = 0; i < inputs.size(); ++i) {
      CDepFileRecord file = record.GetInfile(static_cast<int>(i));
      EXPECT_EQ(file.GetFullname(), inputs[i].path);
      EXPECT_EQ(file.GetType(), inputs[i].type) << inputs[i].name;
      EXPECT_TRUE(file ==
                  CDepFileRecord(inputs[i].path.c_str(), static_cast<DepFileType>(inputs[i].type)))
          << inputs[i].name << ": size and time as the file has them";
    }
    ASSERT_EQ(record.GetSwitchCount(), 2);
    EXPECT_EQ(record.GetSwitch(0).GetKey(), "6"); // regression
    EXPECT_EQ(record.GetSwitch(0).GetValue(), "1");
    EXPECT_EQ(record.GetSwitch(1).GetKey(), "11"); // define
    EXPECT_EQ(record.GetSwitch(1).GetValue(), "WITH_LOCAL");
    EXPECT_EQ(record.GetOutfileCount(), 0);
    EXPECT_EQ(record.GetParameterCount(), 0);
  }

  plat_test::ScratchFolder folder_;
  std::string root_;
  std::string work_;
  fs::path previous_;
};

TEST_F(ChipCompileTest, ListsWhatTheCompileReadAndRecordsItForABuildTool) {
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  EXPECT_TRUE(CapturedPieces().empty()) << CapturedText();
  EXPECT_EQ(FileText("dev.dep"), Listing(FileList(Inputs()), "Program complete.\n"));
  CDependencyFile record("dev.kxdep", false);
  ExpectRecord(record, Inputs());
}

TEST_F(ChipCompileTest, OptionImfolderPutsBothInTheIntermediateFolder) {
  MdcSetOptionFlag(OPT_IMFOLDER, 1);
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  EXPECT_EQ(FileText("IM/dev.dep"), Listing(FileList(Inputs()), "Program complete.\n"));
  CDependencyFile record("IM/dev.kxdep", false);
  EXPECT_EQ(record.GetInfileCount(), static_cast<int>(Inputs().size()));
  EXPECT_FALSE(fs::exists("dev.dep") || fs::exists("dev.kxdep"));
}

TEST_F(ChipCompileTest, ASecondCompileWithNothingChangedRecordsTheSame) {
  ASSERT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  std::string firstListing = FileText("dev.dep");
  CDependencyFile first("dev.kxdep", false);
  Start(Capture);
  ASSERT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  EXPECT_EQ(FileText("dev.dep"), firstListing);
  CDependencyFile second("dev.kxdep", false);
  ExpectRecord(second, Inputs());
  for (int i = 0; i < first.GetInfileCount(); ++i)
    EXPECT_TRUE(second.GetInfile(i) == first.GetInfile(i)) << i;
}

struct ResultCase {
  const char* name;
  const char* model;
  bool cancel;        // the first message asks for a cancel, as another thread may
  const char* result; // the listing's last line
  bool sound;         // the file list and the dependency file are written
};
void PrintTo(const ResultCase& c, std::ostream* out) {
  *out << c.name;
}
const ResultCase kResults[] = {
    {"clean", "extern int x;\n", false, "Program complete.\n", true},
    {"warning", "#warning \"check\"\nextern int x;\n", false, "Warning(s).\n", true},
    {"error", "int x\n)\n", false, "Error(s) - no object produced.\n", false},
    {"cancelled", "#warning \"stop\"\nint x;\n", true, "Severe error(s) - compilation halted.\n",
     false},
};

class ChipResultTest : public ChipCompileTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ChipResultTest, TheListingEndsWithTheResultAndOnlyASoundCompileIsRecorded) {
  const ResultCase& c = GetParam();
  if (c.cancel) {
    Start([](int level, const char* text) {
      Capture(level, text);
      MdcCancel();
    });
  }
  folder_.Write("work/dev.kx", c.model);
  folder_.Write("work/dev.kxdep", "previous\n");
  KestrixCCompiler("dev.kx");
  std::vector<Input> model = {Inputs()[0], Inputs()[1], Inputs()[2]};
  EXPECT_EQ(FileText("dev.dep"), Listing(c.sound ? FileList(model) : "", c.result))
      << CapturedText();
  if (c.sound) {
    CDependencyFile record("dev.kxdep", false);
    ExpectRecord(record, model);
  } else {
    EXPECT_EQ(FileText("dev.kxdep"), "previous\n") << "the last sound compile's record stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, ChipResultTest, ::testing::ValuesIn(kResults));

TEST_F(ChipCompileTest, AFileThatCannotBeRecordedIsAWarningAndStillListed) {
  // The include goes away after it was read, before the compile records it.
  Start([](int level, const char* text) {
    Capture(level, text);
    fs::remove("local.h");
  });
  folder_.Write("work/local.h", "#warning \"going\"\n");
  std::vector<Input> inputs = Inputs();
  std::string listed = ListingLine(inputs[3]); // while the file is there
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  EXPECT_EQ(ReportedMessages(), (Messages{{393, 'W'}})) << CapturedText();
  EXPECT_NE(FileText("dev.dep").find(listed), std::string::npos) << FileText("dev.dep");
  CDependencyFile record("dev.kxdep", false);
  inputs.erase(inputs.begin() + 3);
  ExpectRecord(record, inputs);
}

TEST_F(ChipCompileTest, ADependencyFileThatCannotBeWrittenIsAWarning) {
  fs::create_directory("dev.kxdep");
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 0) << CapturedText();
  EXPECT_EQ(ReportedMessages(), (Messages{{396, 'W'}})) << CapturedText();
  EXPECT_EQ(FileText("dev.dep"), Listing(FileList(Inputs()), "Program complete.\n"));
}

rlimit gOpenFiles; // the limit on open files before the test lowered it

TEST_F(ChipCompileTest, NoFreeFileForTheListingIsMessage45) {
  // The limit holds until the message about the listing: the rest of the compile, and the
  // sanitizers' checks in it, may open files again.
  Start([](int level, const char* text) {
    setrlimit(RLIMIT_NOFILE, &gOpenFiles);
    Capture(level, text);
  });
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &gOpenFiles), 0);
  int lowestFree = dup(0); // a new file would get this descriptor: allow only those below it
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit full = gOpenFiles;
  full.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &full), 0);
  int result = KestrixCCompiler("dev.kx");
  setrlimit(RLIMIT_NOFILE, &gOpenFiles);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReportedMessages(), (Messages{{45, 'E'}})) << CapturedText();
}

TEST_F(ChipCompileTest, AListingThatCannotBeCreatedEndsTheCompile) {
  ASSERT_EQ(MdcSetOptionString(OPT_BASENAME, "missing/dev"), 0);
  EXPECT_EQ(KestrixCCompiler("dev.kx"), 1);
  EXPECT_EQ(ReportedMessages(), (Messages{{43, 'E'}})) << CapturedText();
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator("."))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 2u) << "the model and its include; nothing written";
}

} // namespace
} // namespace modcomp_test
