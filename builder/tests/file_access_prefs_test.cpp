// The file-access decision for each combination of direct-memory permission, configuration
// properties and file variables, and the window from the micro server's symbols.
#include "builder/model/file_access_prefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/common/symbol_table.h"
#include "builder/project/preferences.h"
#include "builder/tests/test_support.h"
#include "platform/tests/scratch_folder.h"

namespace {

using builder_test::RecordingConsole;

// The values are bits to be joined with |, and Model tests each one alone: kRequest | kStatus is 6
// and adds both file transfer variables without the address.
enum Nvs : unsigned { kAddress = 1, kRequest = 2, kStatus = 4 };

/// A model with the file variables named by the bits and `properties` configuration
/// properties.
CKxt Model(CBuilderConsole* console, unsigned nvs, int properties) {
  // Only the attributes set here can be read from the model, since reading an unset one raises
  // CKawException. A test that needs more, such as a self-documentation, sets it on the returned
  // model.
  CKxt kxt(console);
  auto add = [&](const char* type, bool output) {
    CKxt::CNv nv;
    // The count before the append is the new variable's position, so index and position agree
    // throughout the list.
    nv.index.Set(kxt.nvs.GetCount());
    nv.name.Set(type);
    nv.typeName.Set(type);
    nv.output.Set(output);
    kxt.nvs.AddTail(nv);
  };
  // This variable has no part in file access and takes position 0, so the list is never empty and
  // the variables chosen by the bits begin at position 1.
  add("SNVT_temp", true);
  if (nvs & kAddress)
    add("snvt_address", true); // the type names compare in any case
  // The request is an input and the status an output. FindNvOfType compares the direction too, so
  // swapping them would change what is found.
  if (nvs & kRequest)
    add("SNVT_file_req", false);
  if (nvs & kStatus)
    add("SNVT_file_status", true);
  for (int i = 0; i < properties; ++i) {
    CKxt::CCp cp;
    cp.index.Set(i);
    kxt.cps.AddTail(cp);
  }
  return kxt;
}

// Result and method are checked apart because one doesn't follow from the other: method 0 comes
// with a refusal, but also with success when an access exists and there are no properties to
// serve. With direct memory not allowed, a declared address is passed over and the method is 3,
// the same as with nothing declared.
TEST(FileAccess, ChoosesTheMethodOfTheDevicesVariables) {
  const struct {
    const char* name;
    bool allowed;
    unsigned nvs;
    int properties;
    bool result;
    int method;
    std::vector<std::string> problems;
    const char* info;
  } cases[] = {
      {"nothing at all", true, 0, 0, true, 1, {}, nullptr},
      {"address and both file variables",
       true,
       kAddress | kRequest | kStatus,
       1,
       false,
       0,
       {"Error: The file transfer and direct memory read/write file access methods are mutually "
        "exclusive [WZF#47]"},
       nullptr},
      {"address without properties",
       true,
       kAddress,
       0,
       true,
       0,
       {},
       "Your application supports direct memory files, but no configuration property files are "
       "implemented [WZF#8006]"},
      {"properties without any access",
       true,
       0,
       2,
       false,
       0,
       {"Error: You must implement FTP or direct memory read/write to access the configuration "
        "parameters implemented in your device [WZF#46]"},
       nullptr},
      {"direct memory files", true, kAddress, 2, true, 2, {}, nullptr},
      {"file transfer", true, kRequest | kStatus, 2, true, 3, {}, nullptr},
      {"file transfer without properties",
       true,
       kRequest | kStatus,
       0,
       true,
       0,
       {},
       "Hint: Your device supports the file transfer protocol, but no configuration property "
       "files are available [WZF#8001]"},
      {"only the request",
       true,
       kRequest,
       2,
       false,
       0,
       {"Error: The FTP server interface is partially implemented, missing the nvoFileStat "
        "member of the node object [WZF#49]"},
       nullptr},
      {"only the status",
       false,
       kStatus,
       0,
       false,
       0,
       {"Error: The FTP server interface is partially implemented, missing the nviFileReq member "
        "of the node object [WZF#49]"},
       nullptr},
      {"direct memory files not allowed", false, kAddress, 2, true, 3, {}, nullptr},
      {"not allowed, nothing declared", false, 0, 2, true, 3, {}, nullptr},
  };
  for (const auto& c : cases) {
    RecordingConsole console;
    CPreferences preferences;
    CKxt kxt = Model(&console, c.nvs, c.properties);
    CFileAccessPrefs access;
    // With no symbol table and kNoFirmware, the outcome of each row rests on the variables, the
    // properties and the permission alone.
    EXPECT_EQ(access.Evaluate(&console, &preferences, &kxt, nullptr, CFileAccessPrefs::kNoFirmware,
                              c.allowed),
              c.result)
        << c.name;
    EXPECT_EQ(access.GetAccessMethod(), c.method) << c.name;
    std::vector<builder_test::Line> lines = console.Take();
    std::vector<std::string> problems;
    std::string info;
    // A line whose type has one of the low four bits set is a problem; the rest are information. A
    // type of 128, for example, is 0x80 and leaves 0 under the mask. Problems are collected in
    // order, while info keeps just the last such line.
    for (const builder_test::Line& line : lines)
      ((line.first & 0x0F) ? problems.emplace_back() : info) = line.second;
    EXPECT_EQ(problems, c.problems) << c.name;
    EXPECT_EQ(info, c.info ? c.info : "") << c.name;
  }
}

TEST(FileAccess, TheHostServesTheWholeWindowWithoutAMicroServer) {
  RecordingConsole console;
  CPreferences preferences;
  CKxt kxt = Model(&console, kAddress, 1);
  CFileAccessPrefs access;
  // Without symbols the window starts at 1 and has 0xFFFE bytes, so its last address is 0xFFFE and
  // start plus size is 0xFFFF.
  ASSERT_TRUE(access.Evaluate(&console, &preferences, &kxt, nullptr, 128, true));
  EXPECT_TRUE(access.GetForwarding());
  EXPECT_EQ(access.GetWindowStart(), 1u);
  EXPECT_EQ(access.GetWindowSize(), 0xFFFEu);
  EXPECT_EQ(access.GetAddressNv().typeName.Get(), "snvt_address");

  // From the default start of 1, this size gives 1 + 0xFFFF = 0x10000, one more than a 16-bit
  // address can express, and the window is refused.
  preferences.SetFawOverrideSize(0xFFFF);
  CFileAccessPrefs overridden;
  EXPECT_FALSE(overridden.Evaluate(&console, &preferences, &kxt, nullptr, 128, true));
  // The method is decided before the window is refused, so a caller must go by the result of
  // Evaluate and not by a method other than 0.
  EXPECT_EQ(overridden.GetAccessMethod(), 2) << "the method is set all the same";
  EXPECT_EQ(console.TakeProblems(),
            std::vector<std::string>{"Error: The DMF window specification is invalid, as it "
                                     "exceeds the 64KB address range [WZF#61]"});
  // 0xC001 is 49153, one byte over 48 KB. From 0x100 the window still ends inside the 64 KB range,
  // so the size warning is the one thing that could be reported here.
  preferences.SetFawOverrideSize(0xC001);
  preferences.SetFawOverrideStart(0x100);
  CFileAccessPrefs large;
  EXPECT_TRUE(large.Evaluate(&console, &preferences, &kxt, nullptr, 128, true));
  EXPECT_EQ(large.GetWindowStart(), 0x100u);
  EXPECT_EQ(console.TakeProblems(), std::vector<std::string>{})
      << "no size warning without a micro server";
}

// Each symbol line is a hexadecimal value and a name. Forwarding needs a value that goes beyond
// _const_mask: 1000 against a mask of 0F00 passes, 0001 against 0001 does not, and a missing mask
// is reported and then refused as well. Without window symbols the start is 0xA100, and the size
// is 0x2000 in the row that forwards by _direct_memory_forwarding and 0x2E00 in the other rows.
TEST(FileAccess, ReadsTheWindowFromTheMicroServersSymbols) {
  const struct {
    const char* name;
    const char* symbols;
    bool result;
    bool forwarding;
    unsigned start, size;
    std::vector<std::string> problems;
  } cases[] = {
      {"direct forwarding",
       "0F00 _const_mask\n1000 _direct_memory_forwarding\n",
       true,
       true,
       0xA100,
       0x2000,
       {}},
      {"memory forwarding in its place",
       "0000 _const_mask\n0001 _memory_forwarding\n",
       true,
       true,
       0xA100,
       0x2E00,
       {}},
      {"forwarding only in the mask",
       "0001 _const_mask\n0001 _direct_memory_forwarding\n",
       false,
       false,
       0xA100,
       0x2E00,
       {"Error: The chosen Micro Server is based on firmware version 3. This version does not "
        "support direct memory files [WZF#48]"}},
      {"no mask",
       "0001 _memory_forwarding\n",
       false,
       false,
       0xA100,
       0x2E00,
       {"Error: A required symbol, _const_mask, could not be found in the Micro Server's  "
        "symbol table. [WZF#40]",
        "Error: The chosen Micro Server is based on firmware version 3. This version does not "
        "support direct memory files [WZF#48]"}},
      {"a large window",
       "0000 _const_mask\n1 _memory_forwarding\n1000 "
       "_file_access_window_start\nC001 _file_access_window_size\n",
       true,
       true,
       0x1000,
       0xC001,
       {"Warning: The DMF window is 49153 bytes in size, exceeding 48 KB. This is unlikely to be "
        "supported by your Micro Server hardware [WZF#4024]"}},
  };
  plat_test::ScratchFolder folder;
  for (const auto& c : cases) {
    RecordingConsole console;
    CPreferences preferences;
    CKxt kxt = Model(&console, kAddress, 1);
    CSymbolTable symbols;
    // The table must be read before Evaluate can be judged, so a failure here ends the whole test
    // and the later rows are not run.
    ASSERT_TRUE(symbols.Read(folder.Write(std::string(c.name) + ".sym", c.symbols).c_str()));
    CFileAccessPrefs access;
    EXPECT_EQ(access.Evaluate(&console, &preferences, &kxt, &symbols, 3, true), c.result) << c.name;
    EXPECT_EQ(access.GetForwarding(), c.forwarding) << c.name;
    // Start and size are compared for the refused rows too, as the window is filled in even when
    // forwarding is not available.
    EXPECT_EQ(access.GetWindowStart(), c.start) << c.name;
    EXPECT_EQ(access.GetWindowSize(), c.size) << c.name;
    // The size warning counts as a problem line although Evaluate succeeds: C001 is read as 49153,
    // against a limit of 49152.
    EXPECT_EQ(console.TakeProblems(), c.problems) << c.name;
  }
}

TEST(FileAccess, FindsVariablesByTypePrefixAndDirection) {
  RecordingConsole console;
  CKxt kxt = Model(&console, kRequest | kStatus, 0);
  // Position 2 is the status: SNVT_temp is at 0 and the request at 1.
  kxt.nvs.GetAt(2).selfDoc.Set("&file status");
  CKxt::CNv found;
  // The type matches in any case, "&file" has to begin the self-documentation, and the last
  // argument 1 asks for an output. Further down, 0 asks for an input, and 2 accepts the request,
  // which is an input.
  EXPECT_TRUE(
      CFileAccessPrefs::FindNvOfType(&console, &kxt, found, "SNVT_FILE_STATUS", "&file", 1));
  EXPECT_EQ(found.index.Get(), 2);
  EXPECT_FALSE(
      CFileAccessPrefs::FindNvOfType(&console, &kxt, found, "SNVT_file_status", nullptr, 0))
      << "an output is no input";
  EXPECT_EQ(found.index.Get(), 2) << "the last variable looked at";
  // With a null prefix the self-documentation is not needed: Model leaves it unset on the request,
  // and the search still succeeds.
  EXPECT_TRUE(CFileAccessPrefs::FindNvOfType(&console, &kxt, found, "snvt_file_req", nullptr, 2));
  CKxt::CNv unset;
  unset.typeName.Set("SNVT_file_req");
  kxt.nvs.AddTail(unset);
  EXPECT_THROW(CFileAccessPrefs::FindNvOfType(&console, &kxt, found, "SNVT_file_req", "x", 0),
               CKawException)
      << "the prefix needs a self-documentation";
  CFileAccessPrefs access;
  access.SetRequiredSpace(111);
  access.SetFileSize(4, 9);
  EXPECT_EQ(access.GetRequiredSpace(), 111u);
  EXPECT_EQ(access.GetFileSize(4), 9);
  // A file number that was given no size reads as 0 and does not raise an exception.
  EXPECT_EQ(access.GetFileSize(5), 0);
  CFileAccessPrefs copy = access;
  EXPECT_EQ(copy.GetFileSize(4), 9);
}

} // namespace
