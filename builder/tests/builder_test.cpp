// The steps the pipelines share: output paths, cleaning the intermediates, the packer and its
// failures, the generator choice, the space of the configuration-property files, the dispatch
// of every build and the run around it.
#include "builder/pipeline/builder.h"
#include "builder/project/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/codegen/code_generator.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/kxt.h"
#include "builder/model/xif_file.h"
#include "builder/service/builder_interface.h"
#include "builder/tests/installation_support.h"
#include "builder/tests/test_support.h"

namespace {

using builder_test::RecordingConsole;
namespace fs = std::filesystem;

// The builder receives pointers to the fixture's members, so a test may change the preferences
// after MakeBuilder and the next call on the same builder works with the new values.
class Pipeline : public ::testing::Test {
protected:
  Pipeline() {
    preferences.SetOutputFolder(folder.Path("out"));
    preferences.SetBaseName("dev");
    fs::create_directory(folder.Path("out"));
    // Empties the recorder, so that a test compares just the lines its own calls cause.
    console.Take();
  }
  // With the defaults the builder has the Tarvo configuration and no target, which is enough for
  // the steps that are tested one at a time.
  CBuilder MakeBuilder(const BuildConfiguration& build = kTarvoBuild, CTarget* t = nullptr) {
    return CBuilder(&console, &preferences, &generators, t, nullptr, build);
  }

  plat_test::ScratchFolder folder;
  RecordingConsole console;
  CPreferences preferences;
  CCodeGenerators generators;
};

TEST_F(Pipeline, OutputFilesLieInTheOutputFolderMadeAbsolute) {
  CBuilder builder = MakeBuilder();
  EXPECT_EQ(builder.GetOutputFile(".xif"), folder.Path("out") + "/dev.xif");
  // The same builder now answers from the changed folder. A relative folder is placed under the
  // current directory and its "." item is dropped, so "rel/./dir" with the base name "dev" and
  // ".xfb" ends in "/rel/dir/dev.xfb".
  preferences.SetOutputFolder("rel/./dir");
  EXPECT_EQ(builder.GetOutputFile(".xfb"), fs::current_path().string() + "/rel/dir/dev.xfb");
}

TEST_F(Pipeline, CleansTheIntermediatesUnlessTracing) {
  // The order counts: the messages are compared as a list further down, so the builder must clean
  // the files in this sequence.
  const std::vector<std::string> extensions = {".bif", ".bf2", ".kxdep", ".ns",
                                               ".dep", ".dbg", ".kxt"};
  for (const std::string& e : extensions)
    folder.Write("out/dev" + e, "x");
  folder.Write("out/dev.xif", "kept");
  CBuilder builder = MakeBuilder();
  // Level 2 counts as tracing and keeps the files; level 0 below lets the same call delete them.
  preferences.SetVerbosity(2);
  builder.CleanIntermediates();
  for (const std::string& e : extensions)
    EXPECT_TRUE(fs::exists(folder.Path("out/dev" + e))) << e;

  preferences.SetVerbosity(0);
  builder.CleanIntermediates();
  std::vector<std::string> expected;
  for (const std::string& e : extensions) {
    EXPECT_FALSE(fs::exists(folder.Path("out/dev" + e))) << e;
    expected.push_back("Cleaned intermediate file " + folder.Path("out/dev" + e));
  }
  EXPECT_TRUE(fs::exists(folder.Path("out/dev.xif")));
  EXPECT_EQ(builder_test::TakeTexts(), expected);

  // Missing files are no problem; one that cannot go is a warning.
  fs::create_directories(folder.Path("out/dev.ns/inside"));
  // dev.ns is now a directory with something in it, which a plain remove refuses. The other six
  // names are already gone and give no line, so the one warning is the whole list.
  builder.CleanIntermediates();
  EXPECT_EQ(console.TakeProblems(),
            std::vector<std::string>{"Warning: Cannot remove intermediate file " +
                                     folder.Path("out/dev.ns") + ": Access is denied. [WZF#4002]"});
}

/// A builder whose installation root has a packer of the given script.
class Packer : public Pipeline {
protected:
  explicit Packer(const std::string& script) : root(script), hive(root.Path()) {}
  // The root must stay declared before the hive: members are built in the order of their
  // declaration, and the hive takes the path of the finished root.
  builder_test::TestRoot root;
  builder_test::TestHive hive;
};

class WorkingPacker : public Packer {
protected:
  // The script hands over to the built packer. "$@" passes the arguments on unsplit, the single
  // quotes keep a blank in the root's path from splitting the command, and exec puts the packer in
  // the shell's place, so that its exit code is the one the builder sees.
  WorkingPacker() : Packer("exec '" + builder_test::BuildRoot() + "/Bin/ifpacker' \"$@\"") {}
};

TEST_F(WorkingPacker, PacksTheInterfaceFile) {
  const std::string xif = builder_test::DataPath("model_a_tarvo.xif"),
                    xfb = folder.Path("out/dev.xfb");
  CBuilder builder = MakeBuilder();
  EXPECT_TRUE(builder.CreateXfbFile(xif, xfb));
  EXPECT_TRUE(fs::file_size(xfb) > 16);
  EXPECT_EQ(builder_test::TakeTexts(),
            std::vector<std::string>{"Created application external interface file " + xfb});
}

class FailingPacker : public Packer {
protected:
  // Records the two arguments, joined by "|", beside the output file and then fails. For an output
  // file "a b.xfb" the record is "a b.xfb.args".
  FailingPacker() : Packer("echo \"$1|$2\" > \"$2.args\"; exit 7") {}
};

TEST_F(FailingPacker, AFailedPackerGivesItsExitCodeAndTheArgumentsStayWhole) {
  // Blanks and double quotes would tear the names apart if the arguments were joined into a
  // command line without escaping; the record would then differ from the two paths.
  const std::string xif = folder.Write("a b \"c\".xif", "x"), xfb = folder.Path("out/a b.xfb");
  CBuilder builder = MakeBuilder();
  EXPECT_FALSE(builder.CreateXfbFile(xif, xfb));
  EXPECT_EQ(console.TakeProblems(), std::vector<std::string>{"Error: Cannot generate XFB file " +
                                                             xfb + ", failure code 7 [WZF#21]"});
  EXPECT_EQ(builder_test::ReadBytes(xfb + ".args"), xif + "|" + xfb + "\n");
}

TEST_F(FailingPacker, AToolThatCannotStartGivesTheSystemsCode) {
  CBuilder builder = MakeBuilder();
  // A tool that never started has no exit code of its own, so RunTool returns the reason instead:
  // 2 for a file that is not there.
  EXPECT_EQ(builder.RunTool("no_such_tool", {}), 2);
  // This replaces the permissions rather than adding to them, so the packer exists but cannot be
  // executed. The result, 5, differs from the 2 of a missing tool.
  fs::permissions(root.Path() + "/Bin/ifpacker", fs::perms::owner_read);
  EXPECT_EQ(builder.RunTool("ifpacker", {}), 5);
}

class HangingPacker : public Packer {
protected:
  // $$ is the process id of the shell running the script. It is written before the sleep, so the
  // test can look for that process once the builder has given up.
  HangingPacker() : Packer("echo $$ > \"$2.pid\"; sleep 30") {}
};

TEST_F(HangingPacker, APackerPastTheWaitFailsWithCodeOneAndIsGone) {
  const std::string xfb = folder.Path("out/dev.xfb");
  CBuilder builder = MakeBuilder();
  // The wait must leave the shell time to write its id, yet end well before the sleep of thirty
  // seconds. If the sleep ran out, the script would end with 0 and not as a failure.
  builder.SetToolWait(300);
  EXPECT_FALSE(builder.CreateXfbFile(folder.Write("dev.xif", "x"), xfb));
  EXPECT_EQ(console.TakeProblems(), std::vector<std::string>{"Error: Cannot generate XFB file " +
                                                             xfb + ", failure code 1 [WZF#21]"});
  const std::string pid = builder_test::ReadBytes(xfb + ".pid");
  ASSERT_FALSE(pid.empty());
  // Signal 0 delivers nothing and just asks whether the process exists. A zombie would still be
  // found, so ESRCH means that the shell was ended and also waited for.
  EXPECT_TRUE(kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH);
}

/// A second generator for the choice between two.
class OtherGenerator : public CCodeGenerator {
public:
  // The choice goes by this name, and letter case does not count: "OTHER" finds it below.
  OtherGenerator() : CCodeGenerator("Other") {}
  bool Generate(GenerationContext*) override { return true; }
  CStringEnum GetGeneratedFiles(CTarget&) override { return CStringEnum(); }
};

TEST_F(Pipeline, ChoosesTheOneGeneratorOrTheOneOfTheTargetLanguage) {
  CBuilder builder = MakeBuilder();
  preferences.SetTargetLanguage("Pascal");
  ASSERT_EQ(generators.GetCount(), 1);
  EXPECT_EQ(builder.SelectCodeGenerator(), generators.GetAt(0))
      << "one is used whatever the language";

  // From two generators on, the language decides. "Pascal", which was no obstacle with one
  // generator, now matches neither name and gives null with an error.
  generators.Add(new OtherGenerator);
  EXPECT_EQ(builder.SelectCodeGenerator(), nullptr);
  EXPECT_EQ(
      console.TakeProblems(),
      std::vector<std::string>{"Error: No code generator is implemented for Pascal [WZF#26]"});
  preferences.SetTargetLanguage("OTHER");
  EXPECT_EQ(builder.SelectCodeGenerator(), generators.GetAt(1));
  preferences.SetTargetLanguage("ansi c");
  EXPECT_EQ(builder.SelectCodeGenerator(), generators.GetAt(0));

  // A builder may have no generator collection at all; the choice then returns null and reports
  // one problem.
  CBuilder none(&console, &preferences, nullptr, nullptr, nullptr, kTarvoBuild);
  EXPECT_EQ(none.SelectCodeGenerator(), nullptr);
  EXPECT_EQ(console.TakeProblems().size(), 1u);
}

TEST_F(Pipeline, DirectMemoryFilesMustFitTheWindow) {
  CKxt kxt(&console);
  CKxt::CNv address;
  address.index.Set(0);
  address.name.Set("nvoAddress");
  address.typeName.Set("SNVT_address");
  address.output.Set(true);
  kxt.nvs.AddTail(address);
  CKxt::CCp cp;
  cp.index.Set(0);
  kxt.cps.AddTail(cp);
  CXifFile bif(&console);
  // The position in the list is the file's index: file 0 gets 40 bytes and file 1 gets 50, as
  // GetFileSize confirms below.
  for (int size : {40, 50}) {
    CXifFile::CFileRecord file;
    for (int i = 0; i < size; ++i)
      file.bytes.AddTail(0);
    bif.fileRecords.AddTail(file);
  }
  CBuilder builder = MakeBuilder();

  // On an object that was never evaluated the accounting succeeds and leaves the required space at
  // 0, although the interface file holds 90 bytes of files.
  CFileAccessPrefs none;
  EXPECT_TRUE(builder.AccountCpFiles(kxt, none, bif)) << "without direct memory files";
  EXPECT_EQ(none.GetRequiredSpace(), 0u);

  // The override makes 100 bytes available. The files need 40 + 50 = 90 and the directory the
  // other 21 of the 111 required, so 111 - 100 = 11 are missing.
  preferences.SetFawOverrideSize(100);
  CFileAccessPrefs access;
  ASSERT_TRUE(access.Evaluate(&console, &preferences, &kxt, nullptr, 128, true));
  ASSERT_EQ(access.GetAccessMethod(), CFileAccessPrefs::methodDirectMemory);
  console.Take();
  EXPECT_FALSE(builder.AccountCpFiles(kxt, access, bif));
  EXPECT_EQ(console.TakeProblems(),
            std::vector<std::string>{"Error: Data files and file directory are too big for the "
                                     "available space. Available: 100 bytes, required: 111 bytes "
                                     "(missing: 11)  [WZF#50]"});
  // The sizes are stored even when the files do not fit, so they can be read after the failure.
  EXPECT_EQ(access.GetRequiredSpace(), 111u);
  EXPECT_EQ(access.GetFileSize(0), 40);
  EXPECT_EQ(access.GetFileSize(1), 50);

  // The limit is inclusive: 111 required bytes fit into 111 available ones. A new object is
  // evaluated, so nothing carries over from the failed try.
  preferences.SetFawOverrideSize(111);
  CFileAccessPrefs fits;
  ASSERT_TRUE(fits.Evaluate(&console, &preferences, &kxt, nullptr, 128, true));
  EXPECT_TRUE(builder.AccountCpFiles(kxt, fits, bif));
}

// The first digit decides whether an id is standard: 8, 9 and A pass here, 7 does not. Items are
// hexadecimal in either letter case, separated by ":", "-" or ".", so the seventh item "0F" gives
// channel 15. Six items, or an item such as "x4", make the call return false.
TEST(ProgramIdChannel, IsTheSeventhItemOfAStandardProgramId) {
  const struct {
    const char* programId;
    bool standard;
    unsigned channel;
  } cases[] = {{"9F:FF:FF:00:00:00:04:00", true, 4},  {"8F-FF-FF-05-00-0A-05-01", true, 5},
               {"af.ff.ff.05.00.0a.0F.01", true, 15}, {"7F:FF:FF:00:00:00:05:00", false, 0},
               {"9F:FF:FF:00:00:00", false, 0},       {"9F:FF:FF:00:00:00:x4:00", false, 0}};
  for (const auto& c : cases) {
    unsigned channel = 0;
    EXPECT_EQ(CBuilder::ProgramIdChannel(c.programId, channel), c.standard) << c.programId;
    if (c.standard) {
      EXPECT_EQ(channel, c.channel) << c.programId;
    }
  }
}

TEST(Dispatch, EachBuildRunsItsPipelinesAndReportsTheOthers) {
  // The added key gives type 9 a target that can be made current but that the Quendel build has no
  // pipeline for, as the last row needs.
  builder_test::TestHive hive(builder_test::BuildRoot(), builder_test::TargetKey("Odd", 9));
  const char* kNoServer = "Error: The FT 7702 Omnicell Micro Server is not supported by the Micro "
                          "Server database [WZF#69]";
  const struct {
    const BuildConfiguration& build;
    int type; // 0: no target
    const char* problem;
  } cases[] = {
      // Every build runs the Brevik pipeline, which first looks for the micro server in the
      // database, here none.
      {kTarvoBuild, 1, kNoServer},
      {kTarvoBuild, 3, "Error: The DORV framework is not yet supported [WZF#55]"},
      {kTarvoBuild, 0, kNoServer},
      {kBrevikBuild, 1, kNoServer},
      {kBrevikBuild, 2, "Error: The TARVO framework is not yet supported [WZF#55]"},
      {kBrevikBuild, 3, "Error: The DORV framework is not yet supported [WZF#55]"},
      {kQuendelBuild, 1, kNoServer},
      {kQuendelBuild, 2, "Error: The TARVO framework is not yet supported [WZF#55]"},
      {kQuendelBuild, 9,
       "Error: No target framework has been supplied, or the requested framework is not "
       "registered with, or not known to, the Builder [WZF#53]"},
  };
  CTargets targets;
  for (const auto& c : cases) {
    // A new console for each row keeps the reports apart. Comparing with a list of one then shows
    // that a run stops at its first problem without follow-up errors.
    RecordingConsole console;
    CPreferences preferences;
    CTarget target;
    targets.SetCurrent(c.type);
    const bool hasTarget = targets.GetCurrent(&target);
    ASSERT_EQ(hasTarget, c.type != 0);
    // No generators are passed, because these runs end before one is chosen; a run that got that
    // far would add a problem of its own.
    CBuilder builder(&console, &preferences, nullptr, hasTarget ? &target : nullptr, nullptr,
                     c.build);
    EXPECT_EQ(builder.Run(), 100) << c.build.libraryName << " " << c.type;
    EXPECT_EQ(console.TakeProblems(), std::vector<std::string>{c.problem})
        << c.build.libraryName << " " << c.type;
  }
}

TEST(Execute, WithoutACurrentTargetReportsItBeforeLoadingTheDatabase) {
  plat_test::ScratchFolder empty;
  // The folder "nothing" is never created, so loading the database would fail with its own report.
  // The single line expected below is about the target, which shows that this check comes first.
  builder_test::TestHive hive(empty.Path("nothing"));
  // This library name yields no current target, whereas "gen_tarvo" in the last test builds
  // without a framework option being set.
  CBuilderInterface service(kTarvoBuild, "a_copy_of_gen_tarvo");
  ASSERT_EQ(service.Init("root", builder_test::RecordLine, nullptr), CMX_OK);
  builder_test::TakeLines();
  EXPECT_EQ(service.Execute(0, nullptr).code, 100);
  EXPECT_EQ(builder_test::TakeTexts(),
            std::vector<std::string>{
                "Error: No code generator found for the selected target framework [WZF#54]"});
}

TEST(Execute, ADatabaseThatDoesNotLoadEndsEveryBuildBeforeItsPipeline) {
  plat_test::ScratchFolder empty;
  builder_test::TestHive hive(empty.Path("nothing"));
  // The Brevik build rejects types 2 and 3 with WZF#55 once it dispatches. Here the load fails
  // earlier, so the three types give the same single line, which names the database file.
  for (const char* framework : {"1", "2", "3"}) {
    CBuilderInterface service(kBrevikBuild, "gen_brevik");
    ASSERT_EQ(service.Init("root", builder_test::RecordLine, nullptr), CMX_OK);
    ASSERT_EQ(service.SetOptionString(22, framework), CMX_OK);
    builder_test::TakeLines();
    EXPECT_EQ(service.Execute(0, nullptr).code, 100);
    const std::vector<std::string> lines = builder_test::TakeTexts();
    ASSERT_EQ(lines.size(), 1u) << framework;
    EXPECT_NE(lines[0].find("StdServers.xml"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("[WZF#55]"), std::string::npos) << lines[0];
  }
}

} // namespace

namespace {

TEST(Execute, ABuildLeavesThePreferencesAndTheConsoleAsTheOptionsSetThem) {
  builder_test::TestHive hive;
  plat_test::ScratchFolder folder;
  CBuilderInterface service(kTarvoBuild, "gen_tarvo");
  ASSERT_EQ(service.Init("root", builder_test::RecordLine, nullptr), CMX_OK);
  for (const auto& [id, text] :
       std::vector<std::pair<int, std::string>>{{2, "9F:FF:FF:05:00:0A:04:01"},
                                                {6, "10"},
                                                {9, builder_test::DataPath("session/dev.kx")},
                                                {10, "dev"},
                                                {11, folder.Path("out")}})
    ASSERT_EQ(service.SetOptionString(id, text), CMX_OK) << id;
  ASSERT_EQ(service.SetOptionNumber(8, 0), CMX_OK);
  // This must be a copy: a reference would follow the service's own preferences and compare them
  // with themselves.
  const TarvoStackConfig before = service.GetPreferences().GetTarvoConfig();
  // The first model builds and the second fails with 100, so the settings are checked after a
  // success and after a failure, on one service that keeps its state between the two.
  for (const char* model : {"session/dev.kx", "session/v2001.kx"}) {
    ASSERT_EQ(service.SetOptionString(9, builder_test::DataPath(model)), CMX_OK);
    builder_test::TakeLines();
    const int result = service.Execute(0, nullptr).code;
    EXPECT_EQ(result, std::string(model) == "session/dev.kx" ? 0 : 100)
        << ::testing::PrintToString(builder_test::TakeTexts());
    const TarvoStackConfig& after = service.GetPreferences().GetTarvoConfig();
    EXPECT_TRUE(static_cast<const TarvoStackSettings&>(after) == before) << model;
    EXPECT_EQ(after.transceiver, before.transceiver) << model;
    EXPECT_EQ(service.GetPreferences().GetVerbosity(), 0) << model;
    EXPECT_FALSE(service.GetConsole().IsVerbose()) << model;
  }
}

} // namespace
