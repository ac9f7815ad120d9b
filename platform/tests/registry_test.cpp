// The registry stand-in on temporary hive files named through the environment.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <pwd.h>
#include <unistd.h>

#include "platform/installation.h"

namespace {

namespace fs = std::filesystem;
using plat::RegHive;
using plat::RegType;

// Gives each test a folder of its own and points both hives into it. The folder's name holds the
// process id and the test's name, so test programs running side by side do not meet. The user hive
// lies in "sub", which is not created here: a write to that hive has to make it. The variables
// stay set after a test, and the next SetUp replaces them.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("nexora-reg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    machine_ = (folder_ / "machine.reg").string();
    user_ = (folder_ / "sub" / "user.reg").string();
    setenv("NEXORA_MACHINE_HIVE", machine_.c_str(), 1);
    setenv("NEXORA_USER_HIVE", user_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The stream closes at the end of the statement, so the text is in the file on return. An
  // existing file is truncated and refilled, not replaced, and so keeps its inode.
  void WriteMachine(const std::string& text) { std::ofstream(machine_) << text; }
  // A file that cannot be opened reads as an empty text.
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder_;
  std::string machine_, user_;
};

// The hex forms for texts hold UTF-16 with the low byte first: 25,00,41,00,25,00,00,00 is "%A%"
// and its NUL. "Bytes" runs over two lines through the backslash at the end of the first. SOFTWARE
// and Alpha have no line of their own and exist only as parents, and zeta stands before Alpha so
// that sorting shows.
const char* const kSample = "Windows Registry Editor Version 5.00\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\r\n"
                            "\"Nexora Path\"=\"/opt/nexora\"\r\n"
                            "\"Quoted\"=\"a \\\"b\\\" c\\\\d\"\r\n"
                            "\"Count\"=dword:0000002a\r\n"
                            "\"Bytes\"=hex:01,ff,\\\r\n"
                            "  10\r\n"
                            "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                            "\"Multi\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n"
                            "\"Hex1\"=hex(1):41,00,42,00,00,00\r\n"
                            "@=\"default\"\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora\\zeta]\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora\\Alpha\\Deep]\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora\\beta]\r\n";

TEST_F(RegistryTest, ReadsEveryValueTypeOfAnExport) {
  WriteMachine(kSample);
  // Key paths and value names are matched without regard to case.
  auto text = plat::RegQueryValue(RegHive::LocalMachine, "software\\NEXORA", "nexora path");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->type, RegType::String);
  EXPECT_EQ(text->data, "/opt/nexora");
  EXPECT_EQ(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Quoted")->data,
            "a \"b\" c\\d");
  uint32_t n = 0;
  EXPECT_TRUE(plat::RegQueryDword(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Count", n));
  EXPECT_EQ(n, 42u);
  auto bytes = plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Bytes");
  EXPECT_EQ(bytes->type, RegType::Binary);
  EXPECT_EQ(bytes->data, std::string("\x01\xff\x10", 3));
  auto expand = plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Expand");
  EXPECT_EQ(expand->type, RegType::ExpandString);
  EXPECT_EQ(expand->data, "%A%");
  auto multi = plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Multi");
  // The list is 61,00 then a NUL, 62,00,63,00 then a NUL, and one more NUL that ends it. That last
  // one adds no empty third text.
  EXPECT_EQ(multi->SplitTexts(), (std::vector<std::string>{"a", "bc"}));
  // The empty name stands for the key's default value, written as @ in the file.
  EXPECT_EQ(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "")->data, "default");
  std::string hex1;
  // hex(1) is a plain string in another notation, so the typed read accepts it. "AB" takes 3 bytes
  // with its NUL, well within the limit of 10.
  EXPECT_TRUE(plat::RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Hex1", hex1, 10));
  EXPECT_EQ(hex1, "AB");
  EXPECT_FALSE(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Missing"));
  EXPECT_FALSE(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Other", "Count"));
}

TEST_F(RegistryTest, AQuerySeesAHiveRewrittenInPlaceAtOnce) {
  // Rewritten in place, with the same size and inode, faster than a file time can tell apart.
  for (const char* count : {"00000001", "00000002", "00000001"}) {
    // The counts all have eight digits, so the file's length never changes, and the third round
    // goes back to the first value. An answer kept from an earlier round would be wrong each time.
    WriteMachine(std::string("REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"N\"=dword:") + count + "\n");
    uint32_t n = 0;
    EXPECT_TRUE(plat::RegQueryDword(RegHive::LocalMachine, "K", "N", n));
    EXPECT_EQ(n, std::strtoul(count, nullptr, 16));
  }
  fs::remove(machine_);
  EXPECT_FALSE(plat::RegQueryValue(RegHive::LocalMachine, "K", "N"));
}

TEST_F(RegistryTest, TypedReadsTreatWrongTypeAndOverlongTextAsAbsent) {
  WriteMachine(kSample);
  // These starting values show below that a failed read leaves its output as it was.
  std::string out = "unchanged";
  uint32_t n = 7;
  EXPECT_FALSE(plat::RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Count", out, 250));
  // An expandable string holds text too, but the typed read takes only the plain string type.
  EXPECT_FALSE(plat::RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Expand", out, 250));
  EXPECT_FALSE(plat::RegQueryDword(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Nexora Path", n));
  // "/opt/nexora" is 11 bytes and needs 12 with its NUL.
  EXPECT_FALSE(
      plat::RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Nexora Path", out, 11));
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(n, 7u);
  EXPECT_TRUE(
      plat::RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Nexora Path", out, 12));
  EXPECT_EQ(out, "/opt/nexora");
}

TEST_F(RegistryTest, EnumeratesSubkeysSortedAndImpliesParents) {
  WriteMachine(kSample);
  // Alpha is listed although only Alpha\Deep appears in the file.
  EXPECT_EQ(plat::RegEnumSubkeys(RegHive::LocalMachine, "SOFTWARE\\Nexora"),
            (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  EXPECT_TRUE(plat::RegKeyExists(RegHive::LocalMachine, "software\\nexora\\alpha"));
  // A key matches by whole path parts, so the beginning of a name is not enough.
  EXPECT_FALSE(plat::RegKeyExists(RegHive::LocalMachine, "SOFTWARE\\Nexo"));
  EXPECT_EQ(plat::RegEnumSubkeys(RegHive::LocalMachine, "SOFTWARE"),
            (std::vector<std::string>{"Nexora"}));
}

TEST_F(RegistryTest, MissingHiveIsEmpty) {
  EXPECT_FALSE(plat::RegKeyExists(RegHive::CurrentUser, "Software\\Nexora"));
  EXPECT_TRUE(plat::RegEnumSubkeys(RegHive::CurrentUser, "Software").empty());
}

TEST_F(RegistryTest, WritesRoundTripThroughTheFileAndCreateItsFolder) {
  // The quotes and the backslash must be escaped in the file and restored on reading.
  ASSERT_TRUE(plat::RegSetString(RegHive::CurrentUser, "Software\\Nexora\\Devforge\\Folders",
                                 "userHwFolder", "/home/x \"q\"\\y"));
  ASSERT_TRUE(plat::RegSetDword(RegHive::CurrentUser, "Software\\Nexora", "Level", 0xdeadbeef));
  // A list of texts is stored in hex form as UTF-16, so the two UTF-8 bytes of the last letter
  // have to be converted on the way out and back again on the way in.
  ASSERT_TRUE(plat::RegSetValue(RegHive::CurrentUser, "Software\\Nexora", "List",
                                plat::RegValue::Texts({"one", "zwei \xc3\xa4"})));
  ASSERT_TRUE(plat::RegSetValue(RegHive::CurrentUser, "Software\\Nexora", "Exp",
                                plat::RegValue::Text("%HOME%/x", RegType::ExpandString)));
  // A second write of the same name in another case replaces the value.
  ASSERT_TRUE(plat::RegSetDword(RegHive::CurrentUser, "SOFTWARE\\nexora", "LEVEL", 5));
  std::string out;
  EXPECT_TRUE(plat::RegQueryString(RegHive::CurrentUser, "Software\\Nexora\\Devforge\\Folders",
                                   "userHwFolder", out, 250));
  EXPECT_EQ(out, "/home/x \"q\"\\y");
  uint32_t n = 0;
  EXPECT_TRUE(plat::RegQueryDword(RegHive::CurrentUser, "Software\\Nexora", "Level", n));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(plat::RegQueryValue(RegHive::CurrentUser, "Software\\Nexora", "List")->SplitTexts(),
            (std::vector<std::string>{"one", "zwei \xc3\xa4"}));
  EXPECT_EQ(plat::RegQueryValue(RegHive::CurrentUser, "Software\\Nexora", "Exp")->data, "%HOME%/x");
  // Level was written last, as LEVEL, yet it keeps its first place and first spelling: a
  // replacement changes only the value.
  EXPECT_EQ(plat::RegEnumValues(RegHive::CurrentUser, "Software\\Nexora"),
            (std::vector<std::string>{"Level", "List", "Exp"}));
  std::string file = ReadFile(user_);
  // Searching backwards from position 0 can match only at the start, so this checks that the new
  // file begins with the header.
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Nexora]\n\"Level\"=dword:00000005\n"),
            std::string::npos);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "sub"), fs::directory_iterator()), 1);
}

TEST_F(RegistryTest, DeletesValuesAndKeysWithTheirSubkeys) {
  WriteMachine(kSample);
  EXPECT_TRUE(plat::RegDeleteValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "COUNT"));
  // The value went with the call above, whatever the case of its name, and deleting what is not
  // there reports false.
  EXPECT_FALSE(plat::RegDeleteValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Count"));
  // Alpha has no line of its own, so deleting it means removing the lines of the keys below it.
  EXPECT_TRUE(plat::RegDeleteKey(RegHive::LocalMachine, "SOFTWARE\\Nexora\\alpha"));
  EXPECT_FALSE(plat::RegKeyExists(RegHive::LocalMachine, "SOFTWARE\\Nexora\\Alpha\\Deep"));
  EXPECT_EQ(plat::RegEnumSubkeys(RegHive::LocalMachine, "SOFTWARE\\Nexora"),
            (std::vector<std::string>{"beta", "zeta"}));
  EXPECT_FALSE(plat::RegDeleteKey(RegHive::LocalMachine, "SOFTWARE\\Nexora\\alpha"));
  EXPECT_TRUE(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Multi"));
}

TEST_F(RegistryTest, WriteReplacesTheHiveFileInsteadOfRewritingIt) {
  WriteMachine(kSample);
  // A hard link shares the file's inode. A rewrite in place would show through old.reg, while a
  // new file renamed over machine.reg leaves the old contents there.
  fs::create_hard_link(machine_, folder_ / "old.reg");
  ASSERT_TRUE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "New", "x"));
  EXPECT_EQ(ReadFile((folder_ / "old.reg").string()), kSample);
  std::string out;
  EXPECT_TRUE(plat::RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "New", out, 250));
  EXPECT_TRUE(plat::RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Quoted", out, 250));
  EXPECT_EQ(out, "a \"b\" c\\d");
}

TEST_F(RegistryTest, ConcurrentWritersKeepEachOthersValues) {
  // A write reads the whole hive, changes one value and replaces the file. Unless both steps are
  // guarded together, a thread could put back a hive without the value the other has just added.
  // The return values are not looked at here, since a lost or failed write shows as a missing name
  // below.
  auto writer = [](const char* prefix) {
    for (int i = 0; i < 40; ++i)
      plat::RegSetDword(RegHive::CurrentUser, "Software\\Nexora", prefix + std::to_string(i),
                        static_cast<uint32_t>(i));
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  std::vector<std::string> names = plat::RegEnumValues(RegHive::CurrentUser, "Software\\Nexora");
  // The threads interleave in no fixed order, so both lists are sorted. They are sorted as text,
  // which puts "a10" before "a2".
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  for (const char* prefix : {"a", "b"})
    for (int i = 0; i < 40; ++i)
      expected.push_back(prefix + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST_F(RegistryTest, WriteThatCannotReplaceTheHiveFails) {
  // The hive path names a folder: the new hive cannot be renamed over it.
  fs::create_directories(machine_);
  EXPECT_FALSE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "New", "x"));
  EXPECT_TRUE(fs::is_directory(machine_));
  // The one entry is the folder named machine.reg, so the failed write has removed its temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  // The hive's folder is a file.
  std::ofstream(folder_ / "plain") << "x";
  // No folder can be made below a regular file, so the write fails before there is a hive to
  // replace.
  setenv("NEXORA_USER_HIVE", (folder_ / "plain" / "user.reg").c_str(), 1);
  EXPECT_FALSE(plat::RegSetDword(RegHive::CurrentUser, "Software", "N", 1));
}

TEST_F(RegistryTest, TextsWithLineBreaksReadBackAndAddNothing) {
  // Put into the file as it stands, this text would end its own line and go on with a key header
  // and a value that a later read would take for real ones.
  const std::string forged = "x\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Forged]\r\n\"Injected\"=\"1\"";
  ASSERT_TRUE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Text", forged));
  EXPECT_EQ(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Text")->data, forged);
  // A name or a key path has no way to hold a line break in the file: it is refused.
  EXPECT_FALSE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "a\n\"b\"=\"c", "v"));
  EXPECT_FALSE(plat::RegSetString(RegHive::LocalMachine,
                                  "SOFTWARE\\Nexora\n[HKEY_LOCAL_MACHINE\\X]", "n", "v"));
  EXPECT_FALSE(plat::RegCreateKey(RegHive::LocalMachine, "SOFTWARE\\Nexora\rY"));
  EXPECT_FALSE(plat::RegKeyExists(RegHive::LocalMachine, "SOFTWARE\\Forged"));
  EXPECT_FALSE(plat::RegKeyExists(RegHive::LocalMachine, "X"));
  // The refused calls left nothing behind, neither a value under this key nor a further key at the
  // top.
  EXPECT_EQ(plat::RegEnumValues(RegHive::LocalMachine, "SOFTWARE\\Nexora"),
            (std::vector<std::string>{"Text"}));
  EXPECT_EQ(plat::RegEnumSubkeys(RegHive::LocalMachine, ""),
            (std::vector<std::string>{"SOFTWARE"}));
}

TEST_F(RegistryTest, AHiveThatCannotBeReadWhollyIsNotReplaced) {
  const std::string malformed = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
                                "\"Kept\"=\"yes\"\n"
                                "\"Count\"=dword:not a number\n";
  // The three cases fail at different points: the first opens but does not parse, while the link
  // and the protected file cannot be opened at all. A writer that took any of them for an empty
  // hive would drop what is there.
  const struct {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a malformed line", [&] { WriteMachine(malformed); }},
      {"a link that loops", [&] { fs::create_symlink(machine_, machine_); }},
      {"no right to read it",
       [&] {
         WriteMachine(kSample);
         fs::permissions(machine_, fs::perms::none);
       }},
  };
  for (const auto& c : cases) {
    // This removes a link itself and not what it points to, so it also clears the looping one. In
    // the first round there is nothing to remove, which is not an error.
    fs::remove(machine_);
    c.make();
    if (std::string(c.name) == "no right to read it" && ::geteuid() == 0)
      continue; // the superuser reads it all the same
    std::error_code ignored;
    // The link's target and the file's text are joined so that one comparison serves every case. A
    // regular file gives no target, and a looping link or a protected file gives no text, but a
    // readable file put in its place would.
    std::string before = fs::read_symlink(machine_, ignored).string() + ReadFile(machine_);
    EXPECT_FALSE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "New", "x"))
        << c.name;
    EXPECT_EQ(fs::read_symlink(machine_, ignored).string() + ReadFile(machine_), before) << c.name;
    // Gives the owner access to the protected file again. On the looping link the call fails, and
    // its error is dropped.
    fs::permissions(machine_, fs::perms::owner_all, ignored);
  }
}

TEST_F(RegistryTest, AWriteThatWouldChangeAnotherValueIsRefusedAndLeavesTheHive) {
  // Texts read from the file that its hexadecimal text form cannot carry: a version 5 export
  // holds texts with line breaks in UTF-16, which bytes that are not UTF-8 do not survive, and
  // the form's closing NUL swallows a NUL at a text's end.
  const struct {
    const char* name;
    // The first case's literal is split after \xa4, because the c would otherwise be read as
    // another hex digit. The second is built with its length of 13 bytes, because the NUL inside
    // it would end a plain literal early.
    std::string line;
  } cases[] = {
      {"a bare CR and bytes that are not UTF-8", "\"Old\"=\"a\rb\xef\xef\xa4" "c\"\n"},
      {"a bare CR and a NUL at its end", std::string("\"Old\"=\"a\rb\0\"\n", 13)},
  };
  for (const auto& c : cases) {
    const std::string hive =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n" + c.line;
    WriteMachine(hive);
    auto old = plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Old");
    ASSERT_TRUE(old) << c.name;
    // Only New is being set, but a write puts out the whole hive, so Old would have to be written
    // again too, and that cannot be done without changing it.
    EXPECT_FALSE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "New", "x"))
        << c.name;
    EXPECT_EQ(ReadFile(machine_), hive) << c.name;
    EXPECT_EQ(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Old")->data,
              old->data)
        << c.name;
  }
  // Such a text set by a caller is refused too; one in UTF-8 still goes in hexadecimal form.
  EXPECT_FALSE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Old", "x\n\xff"));
  // This replaces Old itself, the one text that could not be written back, so nothing stands in
  // the way of the rewrite any more.
  ASSERT_TRUE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Old", "x\n\xc3\xa9"));
  EXPECT_EQ(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Old")->data,
            "x\n\xc3\xa9");
}

TEST_F(RegistryTest, AKeyPathHoldingANulSurvivesARewrite) {
  // The length of 12 is given because the path holds a NUL after "SOFTWARE\A". Code that stopped
  // at the NUL would cut the key down to that.
  const std::string key("SOFTWARE\\A\0B", 12);
  WriteMachine("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\" + key +
               "]\n\"Kept\"=\"yes\"\n");
  // Writing to another key is enough to have the whole file written again, the key with the NUL
  // included.
  ASSERT_TRUE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Other", "New", "x"));
  auto kept = plat::RegQueryValue(RegHive::LocalMachine, key, "Kept");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->data, "yes");
}

TEST_F(RegistryTest, AnOlderExportStaysOneOnARewriteWithItsTextsByteForByte) {
  // Texts of a REGEDIT4 export are the code page's bytes, which need not be UTF-8.
  WriteMachine("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
               "\"Expand\"=hex(2):25,41,90,25,00\n"
               "\"Multi\"=hex(7):61,e9,00,62,00,00\n");
  // The line break calls for the hex form, and in this older format that means one byte for each
  // character: 78,0a,79,00 is x, the line feed, y and the NUL, with no UTF-16. Bytes such as 90
  // and e9, which are not UTF-8 by themselves, stay as they are because nothing converts them.
  ASSERT_TRUE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Text", "x\ny"));
  EXPECT_EQ(ReadFile(machine_), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
                                "\"Expand\"=hex(2):25,41,90,25,00\n"
                                "\"Multi\"=hex(7):61,e9,00,62,00,00\n"
                                "\"Text\"=hex(1):78,0a,79,00\n");
  EXPECT_EQ(plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Text")->data, "x\ny");
}

TEST_F(RegistryTest, CommentsSurviveARewrite) {
  WriteMachine("Windows Registry Editor Version 5.00\n"
               "; the installation's settings\n\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
               "; where it lies\n"
               "\"Nexora Path\"=\"/opt/nexora\"\n"
               "; end of the key\n");
  ASSERT_TRUE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Language", "ENU"));
  // The new value goes behind the key's last value and before the comment that closes the key, so
  // each comment keeps its place.
  EXPECT_EQ(ReadFile(machine_), "Windows Registry Editor Version 5.00\n"
                                "; the installation's settings\n\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
                                "; where it lies\n"
                                "\"Nexora Path\"=\"/opt/nexora\"\n"
                                "\"Language\"=\"ENU\"\n"
                                "; end of the key\n");
}

TEST_F(RegistryTest, ACommentEndingInABackslashDoesNotTakeInTheLineAfterIt) {
  // In the file the comment ends in two backslashes. On a value line a backslash at the end joins
  // the next line to it; if that held for comments, the key header written below would become part
  // of the comment.
  WriteMachine("REGEDIT4\n\n; a=b,\\\\\n");
  ASSERT_TRUE(plat::RegSetString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Language", "ENU"));
  EXPECT_EQ(ReadFile(machine_), "REGEDIT4\n; a=b,\\\\\n\n"
                                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n"
                                "\"Language\"=\"ENU\"\n");
  // Reading the value back shows that the rewritten file still parses with the key on a line of
  // its own.
  auto value = plat::RegQueryValue(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Language");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->data, "ENU");
}

TEST_F(RegistryTest, TheUserHiveWithoutHomeIsFoundFromTheUserDatabase) {
  const char* home = std::getenv("HOME");
  // The text is copied because the pointer from getenv need not stay valid once the environment
  // changes.
  const std::string savedHome = home ? home : "";
  // All three variables are cleared so that none of them can supply the path. HOME is put back
  // before the first assertion, so a failure cannot leave later tests without it, and SetUp sets
  // the hive's own variable again.
  unsetenv("NEXORA_USER_HIVE");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  std::string path = plat::UserHivePath();
  if (home)
    setenv("HOME", savedHome.c_str(), 1);
  const struct passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(path, std::string(user->pw_dir) + "/.config/nexora/user.reg");
}

} // namespace
