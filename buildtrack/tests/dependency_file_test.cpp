// The dependency-file document: the exact written layout, the tolerant reader, its refusals,
// and the list operations.
#include "buildtrack/dependency_file.h"

#include <gtest/gtest.h>

#include "buildtrack/tests/test_support.h"
#include "platform/strings.h"
#include "platform/system_error.h"

namespace {

// Tuesday, March 05, 2024, 14:05:09 UTC.
constexpr std::time_t kCreated = 1709647509;

class DependencyFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // A document with the given provider and one parameter, to see whether a read changed it.
  static void Preload(CDependencyFile& doc) {
    doc.SetProvider("old");
    doc.AddParameter(CKVPair("Kept", "yes", false));
  }
  static void ExpectPreloaded(const CDependencyFile& doc) {
    EXPECT_EQ(doc.GetProvider(), "old");
    ASSERT_EQ(doc.GetParameterCount(), 1);
    EXPECT_EQ(doc.GetParameter(0).GetKey(), "Kept");
    EXPECT_EQ(doc.GetInfileCount(), 0);
    EXPECT_EQ(doc.GetSwitchCount(), 0);
  }
  bttest::TempDir dir;
};

TEST_F(DependencyFileTest, WritesTheExactLayoutAndReadsItBack) {
  bttest::WriteFile(dir / "src/model.kx", std::string(321, 'm'), 1709647509);
  bttest::WriteFile(dir / "inc/model.h", std::string(70000, 'h'), 1709647569);
  bttest::WriteFile(dir / "out/model.kxt", "t", 1709650000);
  CDependencyFile doc;
  doc.SetClock([] { return kCreated; });
  doc.SetProvider("modcomp_tarvo");
  doc.AddInFile(CDepFileRecord((dir / "src/model.kx").c_str(), DEP_SOURCE_FILE));
  doc.AddInFile(CDepFileRecord((dir / "inc/model.h").c_str(), DEP_INCLUDE_FILE));
  doc.AddOutFile(CDepFileRecord((dir / "out/model.kxt").c_str(), DEP_SOURCE_FILE));
  doc.AddSwitch(CKVPair(3, 1, false), true);
  doc.AddSwitch(CKVPair(12, "a b", false), true);
  doc.AddParameter(CKVPair("Target", "chip", false));
  std::string path = dir / "model.kxdep";
  ASSERT_TRUE(doc.Write(path.c_str()));

  const std::string d = dir.path();
  EXPECT_EQ(bttest::ReadFile(path), "; Corvane Dependency File - do not edit.\r\n"
                                    "; " +
                                        path +
                                        "\r\n"
                                        "; Created Tuesday, March 05, 2024, 14:05:09\r\n"
                                        "\r\n"
                                        "[Global]\r\n"
                                        "Provider=modcomp_tarvo\r\n"
                                        "Version=1\r\n"
                                        "Inputs=2\r\n"
                                        "Outputs=1\r\n"
                                        "Switches=2\r\n"
                                        "Parameters=1\r\n"
                                        "\r\n"
                                        "[Input_1]\r\n"
                                        "Basename=model.kx\r\n"
                                        "Fullname=" +
                                        d +
                                        "/src/model.kx\r\n"
                                        "Type=0\r\n"
                                        "Size=321\r\n"
                                        "TimestampHigh=0x1da6f06\r\n"
                                        "TimestampLow=0x21e51880\r\n"
                                        "\r\n"
                                        "[Input_2]\r\n"
                                        "Basename=model.h\r\n"
                                        "Fullname=" +
                                        d +
                                        "/inc/model.h\r\n"
                                        "Type=2\r\n"
                                        "Size=70000\r\n"
                                        "TimestampHigh=0x1da6f06\r\n"
                                        "TimestampLow=0x45a85e80\r\n"
                                        "\r\n"
                                        "[Output_1]\r\n"
                                        "Basename=model.kxt\r\n"
                                        "Fullname=" +
                                        d +
                                        "/out/model.kxt\r\n"
                                        "Type=0\r\n"
                                        "Size=1\r\n"
                                        "TimestampHigh=0x1da6f0b\r\n"
                                        "TimestampLow=0xeea58800\r\n"
                                        "\r\n"
                                        "[Switches]\r\n"
                                        "3=1\r\n"
                                        "12=a b\r\n"
                                        "\r\n"
                                        "[Parameters]\r\n"
                                        "Target=chip\r\n");

  CDependencyFile back(path.c_str(), false);
  EXPECT_TRUE(back.ExistsAlready());
  EXPECT_EQ(back.GetFilename(), path);
  EXPECT_EQ(back.GetProvider(), "modcomp_tarvo");
  ASSERT_EQ(back.GetInfileCount(), 2);
  ASSERT_EQ(back.GetOutfileCount(), 1);
  ASSERT_EQ(back.GetSwitchCount(), 2);
  ASSERT_EQ(back.GetParameterCount(), 1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(back.GetInfile(i) == doc.GetInfile(i));
    EXPECT_EQ(back.GetInfile(i).GetType(), doc.GetInfile(i).GetType());
    EXPECT_TRUE(back.GetSwitch(i) == doc.GetSwitch(i));
  }
  EXPECT_TRUE(back.GetOutfile(0) == doc.GetOutfile(0));
  EXPECT_TRUE(back.GetParameter(0) == doc.GetParameter(0));
}

TEST_F(DependencyFileTest, WritesAnEmptyDocumentWithZeroCountsAndEmptySections) {
  CDependencyFile doc;
  doc.SetClock([] { return kCreated + 86400 * 5; });
  std::string path = dir / "empty.kxdep";
  ASSERT_TRUE(doc.Write(path.c_str()));
  EXPECT_EQ(bttest::ReadFile(path), "; Corvane Dependency File - do not edit.\r\n"
                                    "; " +
                                        path +
                                        "\r\n"
                                        "; Created Sunday, March 10, 2024, 14:05:09\r\n"
                                        "\r\n[Global]\r\nProvider=\r\nVersion=1\r\nInputs=0\r\n"
                                        "Outputs=0\r\nSwitches=0\r\nParameters=0\r\n"
                                        "\r\n[Switches]\r\n"
                                        "\r\n[Parameters]\r\n");
}

TEST_F(DependencyFileTest, ReadsWhatTheFormatToleratesAndSkipsTheRest) {
  std::string path = dir / "tolerant.kxdep";
  bttest::WriteFile(path, "text before any section\n"
                          "; comment\r\n"
                          "  # comment\n"
                          "\n"
                          "  [ global ]  anything after the head\r\n"
                          "PROVIDER : tool x\r\n"
                          "version=1\n"
                          "Inputs=99\n"
                          "[input_1]\n"
                          "Basename=not a record: the head is not Input_\n"
                          "[Notes]\n"
                          "free text without separator\n"
                          "[Input_a]\n"
                          "Type=2\nBasename=b.h\nFullname=/inc/b.h\nSize=5\n"
                          "TimestampHigh=0x1\nTimestampLow=0x2\n"
                          "[Output_]\r\n"
                          "basename:o.kxt\r\nfullname:/out/o.kxt\r\ntype:0\r\nsize:1\r\n"
                          "timestamphigh:0x3\r\ntimestamplow:0x4\r\n"
                          "[SWITCHES]\n"
                          "3=1\n"
                          "3:2\n"
                          "[parameters]\n"
                          "Name = one\n"
                          "Other=x\n"
                          "Name = two");
  CDependencyFile doc;
  ASSERT_TRUE(doc.Read(path.c_str()));
  EXPECT_EQ(doc.GetProvider(), "tool x");
  ASSERT_EQ(doc.GetInfileCount(), 1);
  EXPECT_EQ(doc.GetInfile(0).GetFullname(), "/inc/b.h");
  EXPECT_EQ(doc.GetInfile(0).GetType(), DEP_INCLUDE_FILE);
  ASSERT_EQ(doc.GetOutfileCount(), 1);
  EXPECT_EQ(doc.GetOutfile(0).GetBasename(), "o.kxt");
  EXPECT_EQ(doc.GetOutfile(0).GetLastWriteTime().dwHighDateTime, 3u);
  ASSERT_EQ(doc.GetSwitchCount(), 2);
  EXPECT_EQ(doc.GetSwitch(0).GetValue(), "1");
  EXPECT_EQ(doc.GetSwitch(1).GetValue(), "2");
  // A replaced parameter moves to the end.
  ASSERT_EQ(doc.GetParameterCount(), 2);
  EXPECT_TRUE(doc.GetParameter(0) == CKVPair("Other", "x", false));
  EXPECT_TRUE(doc.GetParameter(1) == CKVPair("Name", "two", false));
}

TEST_F(DependencyFileTest, AcceptsVersionsUpToOneComparedAsNumbers) {
  struct Case {
    const char* version;
    bool accepted;
  } cases[] = {
      {"1", true},   {"0", true},   {"01", true},   {"1.0", true}, {"0.5", true},
      {"10", false}, {"2", false},  {"1.1", false}, {"", false},   {"-1", false},
      {"1a", false}, {"1.", false}, {".5", false},
  };
  for (const Case& c : cases) {
    std::string path = dir / "version.kxdep";
    bttest::WriteFile(path, std::string("[Global]\nProvider=new\nVersion=") + c.version +
                                "\n[Parameters]\nP=1\n");
    CDependencyFile doc;
    Preload(doc);
    EXPECT_EQ(doc.Read(path.c_str()), c.accepted) << c.version;
    if (c.accepted) {
      EXPECT_EQ(doc.GetProvider(), "new");
      EXPECT_EQ(doc.GetParameterCount(), 1);
      EXPECT_EQ(doc.GetFilename(), path);
    } else {
      // A refused file leaves the document as it was, provider included.
      ExpectPreloaded(doc);
      EXPECT_EQ(doc.GetFilename(), "");
    }
  }
}

TEST_F(DependencyFileTest, RefusesMalformedFilesAndKeepsTheDocument) {
  std::string path = dir / "bad.kxdep";
  const std::string wrap = "An error occured when processing dependency information: ";
  const std::string invalid = " (The data is invalid.)";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"[Switches]\n3=1\noops\n",
       wrap + "missing separator in clause 'oops'" + invalid + " [BTR#6] [BTR#2]"},
      {"[Global]\nProvider\n",
       wrap + "missing separator in clause 'Provider'" + invalid + " [BTR#6] [BTR#2]"},
      {"[Input_1]\nSize=abc\n", wrap + wrap + "malformed record 'Size=abc' in dependency file " +
                                    path + invalid + " [BTR#4] [BTR#2] [BTR#2]"},
      {"[Input_1]\nSize=1\n",
       wrap + "unexpected end of dependency file " + path + invalid + " [BTR#4] [BTR#2]"},
      // A record that the next head cuts short.
      {"[Input_1]\nSize=1\n[Input_2]\n", wrap + wrap +
                                             "malformed record '[Input_2]' in "
                                             "dependency file " +
                                             path + invalid + " [BTR#4] [BTR#2] [BTR#2]"},
  };
  for (const Case& c : cases) {
    bttest::WriteFile(path, c.text);
    CDependencyFile doc;
    Preload(doc);
    plat::SetLastError(0);
    bttest::Raised r = bttest::Catch([&] { doc.Read(path.c_str()); });
    EXPECT_EQ(r.code, BTR_PROCESSING_ERROR) << c.text;
    EXPECT_EQ(r.text, c.message);
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
    ExpectPreloaded(doc);
  }
}

TEST_F(DependencyFileTest, ReadsRecordsWithExtraLinesAndEmptyHeads) {
  const std::string keys = "Basename=a.h\nFullname=/a.h\nType=1\nSize=1\n"
                           "TimestampHigh=0x1\nTimestampLow=0x2\n";
  const struct {
    const char* name;
    std::string text;
    int inputs, outputs;
  } cases[] = {
      // After its sixth key a record ignores the lines of its section, as it ignores a key it
      // has taken already.
      {"a seventh key line", "[Input_1]\n" + keys + "Extra=1\nSize=9\n[Output_1]\n" + keys, 1, 1},
      // A head with no line of its own before the next head, or the end, holds no record.
      {"a head followed by a head", "[Input_1]\n; nothing\n[Input_2]\n" + keys + "[Output_1]\n", 1,
       0},
  };
  std::string path = dir / "extra.kxdep";
  for (const auto& c : cases) {
    bttest::WriteFile(path, c.text);
    CDependencyFile doc;
    ASSERT_NO_THROW(EXPECT_TRUE(doc.Read(path.c_str()))) << c.name;
    ASSERT_EQ(doc.GetInfileCount(), c.inputs) << c.name;
    EXPECT_EQ(doc.GetOutfileCount(), c.outputs) << c.name;
    EXPECT_EQ(doc.GetInfile(0).GetSize(), 1u) << c.name;
  }
}

TEST_F(DependencyFileTest, RefusesKeysThatTheReaderCouldNotReadBack) {
  const char* const keys[] = {"", "  ", "a=b", "a:b", "[P]", "a]", "x;y", "#x", "a\nb", "a\rb"};
  for (const char* key : keys) {
    for (bool parameter : {true, false}) {
      CDependencyFile doc;
      plat::SetLastError(0);
      bttest::Raised r = bttest::Catch([&] {
        if (parameter)
          doc.AddParameter(CKVPair(key, "1", false));
        else
          doc.AddSwitch(CKVPair(key, "1", false), true);
      });
      EXPECT_EQ(r.code, BTR_BAD_KEY) << key;
      EXPECT_EQ(r.text, "key '" + plat::Trim(key, " ") +
                            "' cannot be written to a dependency file (The data is invalid.) "
                            "[BTR#8]");
      EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
      EXPECT_EQ(doc.GetParameterCount() + doc.GetSwitchCount(), 0) << key;
    }
  }
  // What is left is written and read back as it was.
  CDependencyFile doc;
  doc.AddParameter(CKVPair("name.with-dots/and (more) {signs}", "a=b:c [d] ; #e", false));
  std::string path = dir / "keys.kxdep";
  ASSERT_TRUE(doc.Write(path.c_str()));
  CDependencyFile back(path.c_str(), false);
  ASSERT_EQ(back.GetParameterCount(), 1);
  EXPECT_TRUE(back.GetParameter(0) == doc.GetParameter(0));
}

TEST_F(DependencyFileTest, AFileThatCannotBeOpenedChangesNothing) {
  for (std::string path : {dir / "missing.kxdep", dir.path()}) {
    CDependencyFile doc;
    Preload(doc);
    EXPECT_FALSE(doc.Read(path.c_str()));
    EXPECT_FALSE(doc.ExistsAlready());
    ExpectPreloaded(doc);
  }
  CDependencyFile doc;
  EXPECT_FALSE(doc.Read(nullptr));
  EXPECT_FALSE(doc.Write(nullptr));
}

TEST_F(DependencyFileTest, RecordsEachFileOnceByItsFullPath) {
  bttest::WriteFile(dir / "a/x.h", "1");
  bttest::WriteFile(dir / "b/x.h", "2");
  bttest::WriteFile(dir / "b/X.H", "3");
  CDependencyFile doc;
  for (const char* name : {"a/x.h", "b/x.h", "a/../a/x.h", "b/X.H", "a/x.h"})
    doc.AddInFile(CDepFileRecord((dir / name).c_str(), DEP_INCLUDE_FILE));
  ASSERT_EQ(doc.GetInfileCount(), 3);
  EXPECT_EQ(doc.GetInfile(0).GetFullname(), dir / "a/x.h");
  EXPECT_EQ(doc.GetInfile(1).GetFullname(), dir / "b/x.h");
  EXPECT_EQ(doc.GetInfile(2).GetFullname(), dir / "b/X.H");
  doc.AddOutFile(CDepFileRecord((dir / "a/x.h").c_str(), DEP_SOURCE_FILE));
  doc.AddOutFile(CDepFileRecord((dir / "a/x.h").c_str(), DEP_SOURCE_FILE));
  EXPECT_EQ(doc.GetOutfileCount(), 1);
}

TEST_F(DependencyFileTest, SwitchesAppendAndParametersReplaceAtTheEnd) {
  CDependencyFile doc;
  doc.AddSwitch(CKVPair(1, 10, false), true);
  doc.AddSwitch(CKVPair(2, 20, false), true);
  doc.AddSwitch(CKVPair(1, 11, false), true);
  ASSERT_EQ(doc.GetSwitchCount(), 3);
  CKVPair found;
  EXPECT_TRUE(doc.IsSwitchAvailable(1, &found));
  EXPECT_EQ(found.GetValue(), "10");
  // Without append the first switch of that key goes, and the new one comes last.
  doc.AddSwitch(CKVPair(1, 12, false), false);
  ASSERT_EQ(doc.GetSwitchCount(), 3);
  EXPECT_TRUE(doc.GetSwitch(0) == CKVPair(2, 20, false));
  EXPECT_TRUE(doc.GetSwitch(1) == CKVPair(1, 11, false));
  EXPECT_TRUE(doc.GetSwitch(2) == CKVPair(1, 12, false));

  doc.AddParameter(CKVPair("A", 1, false));
  doc.AddParameter(CKVPair("B", 2, false));
  doc.AddParameter(CKVPair("A", 3, false));
  ASSERT_EQ(doc.GetParameterCount(), 2);
  EXPECT_TRUE(doc.GetParameter(0) == CKVPair("B", 2, false));
  EXPECT_TRUE(doc.GetParameter(1) == CKVPair("A", 3, false));
  EXPECT_FALSE(doc.IsParameterAvailable("a", nullptr));
  EXPECT_TRUE(doc.IsParameterAvailable("A", nullptr));
}

TEST_F(DependencyFileTest, RefusesAnIndexOutsideItsList) {
  CDependencyFile doc;
  doc.AddSwitch(CKVPair(1, 1, false), true);
  struct Case {
    std::function<void()> get;
    std::string text;
  } cases[] = {
      {[&] { doc.GetSwitch(1); }, "index 1 is unsuitable for section Switches"},
      {[&] { doc.GetParameter(-1); }, "index -1 is unsuitable for section Parameters"},
      {[&] { doc.GetInfile(0); }, "index 0 is unsuitable for section InFiles"},
      {[&] { doc.GetOutfile(0); }, "index 0 is unsuitable for section OutFiles"},
  };
  for (const Case& c : cases) {
    plat::SetLastError(0);
    bttest::Raised r = bttest::Catch(c.get);
    EXPECT_EQ(r.code, BTR_BAD_INDEX);
    EXPECT_EQ(r.text, c.text + " (The data is invalid.) [BTR#7]");
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
  }
}

TEST_F(DependencyFileTest, WritesNoTextWithALineBreak) {
  bttest::WriteFile(dir / "a\n[Input_9]", "x");
  std::string path = dir / "kept.kxdep";
  const std::function<void(CDependencyFile&)> cases[] = {
      [](CDependencyFile& doc) { doc.AddSwitch(CKVPair(3, "1\n[Input_9]", false), true); },
      [](CDependencyFile& doc) { doc.AddParameter(CKVPair("b", "1\nVersion=9", false)); },
      [](CDependencyFile& doc) { doc.SetProvider("p\nVersion=9"); },
      [&](CDependencyFile& doc) {
        doc.AddInFile(CDepFileRecord((dir / "a\n[Input_9]").c_str(), DEP_INCLUDE_FILE));
      },
  };
  for (const auto& add : cases) {
    bttest::WriteFile(path, "[Parameters]\nP=1\n");
    CDependencyFile doc;
    add(doc);
    plat::SetLastError(0);
    EXPECT_FALSE(doc.Write(path.c_str()));
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_DATA);
    EXPECT_EQ(bttest::ReadFile(path), "[Parameters]\nP=1\n");
  }
  CDependencyFile doc;
  EXPECT_FALSE(doc.Write((dir / "x\ny.kxdep").c_str()));
  // A CR inside a line is only a character of it.
  doc.AddSwitch(CKVPair(3, "a\rb", false), true);
  ASSERT_TRUE(doc.Write(path.c_str()));
  EXPECT_EQ(CDependencyFile(path.c_str(), false).GetSwitch(0).GetValue(), "a\rb");
}

TEST_F(DependencyFileTest, WritesOnDestructionOnlyAChangedDocumentMadeNotToRead) {
  std::string written = dir / "written.kxdep";
  std::string untouched = dir / "untouched.kxdep";
  std::string read = dir / "read.kxdep";
  bttest::WriteFile(read, "[Parameters]\nP=1\n");
  {
    CDependencyFile changed(written.c_str(), true);
    changed.AddParameter(CKVPair("P", 2, false));
    CDependencyFile unchanged(untouched.c_str(), true);
    CDependencyFile fromFile(read.c_str(), false);
    fromFile.AddParameter(CKVPair("P", 3, false));
  }
  EXPECT_TRUE(CDependencyFile(written.c_str(), false).IsParameterAvailable("P", nullptr));
  EXPECT_FALSE(std::filesystem::exists(untouched));
  EXPECT_EQ(bttest::ReadFile(read), "[Parameters]\nP=1\n");
}

TEST_F(DependencyFileTest, ReportsAWriteThatCannotStartOrComplete) {
  CDependencyFile doc;
  doc.SetProvider("p");
  plat::SetLastError(0);
  EXPECT_FALSE(doc.Write((dir / "no/such/folder/x.kxdep").c_str()));
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_FILE_NOT_FOUND);

  plat::SetLastError(0);
  bttest::Raised r = bttest::Catch([&] { doc.Write("/dev/full"); });
  EXPECT_EQ(r.code, BTR_FILE_ERROR);
  EXPECT_EQ(r.text, "An error occurred accessing file /dev/full: There is not enough space on "
                    "the disk. [BTR#1]");
  EXPECT_EQ(plat::GetLastError(), plat::ERROR_DISK_FULL);

  // A long document fails inside a line, which the writer wraps once more.
  for (int i = 0; i < 400; ++i)
    doc.AddSwitch(CKVPair(i, "value", false), true);
  r = bttest::Catch([&] { doc.Write("/dev/full"); });
  EXPECT_EQ(r.code, BTR_PROCESSING_ERROR);
  EXPECT_NE(r.text.find("There is not enough space on the disk. [BTR#1] [BTR#2]"),
            std::string::npos);

  // Still unwritten, so still written when it can be.
  std::string path = dir / "x.kxdep";
  EXPECT_TRUE(doc.Write(path.c_str()));
  EXPECT_EQ(CDependencyFile(path.c_str(), false).GetSwitchCount(), 400);
}

} // namespace
