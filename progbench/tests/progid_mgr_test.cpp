/*
 * Checks the program ID model without a dialog. The ID is kept as eight pairs of hexadecimal
 * digits joined by colons; setters turn decimal or hexadecimal text into the digits of one field,
 * and getters turn digits back into a number and a listed name. The fixture installs a hive that
 * names the test data and loads a manager from it. The table tests set a known ID for a case, make
 * one call and compare the whole ID afterwards, so a change to a neighbouring field is noticed
 * too.
 */
#include "progbench/progid_mgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "uicommon/tests/qt_test_support.h"

namespace {

const std::string kRoot = NEXORA_TEST_DATA "/root";
// The ID a manager starts with: the development digit 9 and zeros. Refused text leaves a new
// manager at this value.
const char kDefault[] = "90:00:00:00:00:00:00:00";

/// A manager on the test data, with the registered manufacturer given.
class ProgramIdModel : public ::testing::Test {
protected:
  explicit ProgramIdModel(const std::string& registered = "1234")
      : hive_(
            uic_test::HiveNaming(kRoot, "\"RegisteredManufacturerID\"=\"" + registered + "\"\n")) {
    // Loading waits for the constructor body, when the hive is in place. The result is kept for a
    // test to assert, because a fatal assertion cannot be used in a constructor.
    loaded_ = manager_.Load();
  }
  uic_test::MachineHive hive_;
  CProgIDMgr manager_;
  bool loaded_ = false;
};

TEST_F(ProgramIdModel, LoadsTheListsAndTheDataFileVersion) {
  ASSERT_TRUE(loaded_);
  EXPECT_EQ(manager_.GetDataFileVersion(), "12");
  // Fatal, as the counts below go through these pointers.
  ASSERT_TRUE(manager_.Manufacturers() && manager_.DeviceClasses() && manager_.Usages() &&
              manager_.ChannelTypes());
  EXPECT_EQ(manager_.Manufacturers()->Count(), 4);
  EXPECT_EQ(manager_.Usages()->Count(), 3);
  // Loading alone does not bring the registered 1234 into the ID; that takes a SetProgramID call
  // with the registered default asked for.
  EXPECT_EQ(manager_.GetProgramID(), kDefault);
}

TEST(ProgramIdModelLoad, AnInstallationWithoutTheDataLoadsNothing) {
  uic_test::MachineHive hive(uic_test::HiveNaming("/nonexistent/root"));
  CProgIDMgr manager;
  EXPECT_FALSE(manager.Load());
  EXPECT_EQ(manager.Manufacturers(), nullptr);
  EXPECT_EQ(manager.DeviceClasses(), nullptr);
  EXPECT_EQ(manager.GetDataFileVersion(), "");
  std::string number;
  // The getter must cope with the missing list and still answer with the entry for a typed number.
  EXPECT_EQ(manager.GetManufacturer(number), "<Enter Number [Decimal]>");
}

TEST(ProgramIdModelLoad, SettingsHaveTheirDefaultsWithoutValues) {
  // The key exists but holds no values, so the static getters fall back to their defaults; no
  // manager needs to be loaded.
  uic_test::MachineHive hive("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nexora]\n");
  EXPECT_EQ(CProgIDMgr::GetRegisteredManufacturerID(), "0");
  EXPECT_EQ(CProgIDMgr::GetInstallPath(), "");
}

// The starting ID splits into format 9, manufacturer 12345, class 12, subclass 34, usage 05,
// channel type 06 and model 07. 1048575 fills the five manufacturer digits as FFFFF and one more
// is refused. Empty text counts as zero for manufacturer and model, but a blank within the
// manufacturer blanks its five digits and still succeeds. Usage 63 with both flags is 3F plus C0,
// or FF, while a blank usage blanks the pair and drops the flag.
TEST_F(ProgramIdModel, SettersWriteTheirFieldOrRefuseAndLeaveTheId) {
  struct Case {
    const char* name;
    std::function<bool(CProgIDMgr&)> set;
    bool result;
    // The full ID expected afterwards; for a refused value it equals the starting ID.
    const char* after;
  } cases[] = {
      {"largest manufacturer", [](CProgIDMgr& m) { return m.SetManufacturer("1048575"); }, true,
       "9F:FF:FF:12:34:05:06:07"},
      {"manufacturer too large", [](CProgIDMgr& m) { return m.SetManufacturer("1048576"); }, false,
       "91:23:45:12:34:05:06:07"},
      {"empty manufacturer", [](CProgIDMgr& m) { return m.SetManufacturer(""); }, true,
       "90:00:00:12:34:05:06:07"},
      {"blank manufacturer", [](CProgIDMgr& m) { return m.SetManufacturer("1 2"); }, true,
       "9 :  :  :12:34:05:06:07"},
      {"device class", [](CProgIDMgr& m) { return m.SetDeviceClass("1", "255"); }, true,
       "91:23:45:01:FF:05:06:07"},
      {"either class part out of range", [](CProgIDMgr& m) { return m.SetDeviceClass("1", "256"); },
       false, "91:23:45:12:34:05:06:07"},
      {"usage with both flags", [](CProgIDMgr& m) { return m.SetUsage("63", true, true); }, true,
       "91:23:45:12:34:FF:06:07"},
      {"usage too large", [](CProgIDMgr& m) { return m.SetUsage("64", false, false); }, false,
       "91:23:45:12:34:05:06:07"},
      {"blank usage", [](CProgIDMgr& m) { return m.SetUsage("  ", true, false); }, true,
       "91:23:45:12:34:  :06:07"},
      {"usage that is no number", [](CProgIDMgr& m) { return m.SetUsage("x", false, false); },
       false, "91:23:45:12:34:05:06:07"},
      {"channel type", [](CProgIDMgr& m) { return m.SetChannelType("255"); }, true,
       "91:23:45:12:34:05:FF:07"},
      {"negative channel type", [](CProgIDMgr& m) { return m.SetChannelType("-1"); }, false,
       "91:23:45:12:34:05:06:07"},
      {"model in hexadecimal", [](CProgIDMgr& m) { return m.SetModel("1a"); }, true,
       "91:23:45:12:34:05:06:1A"},
      {"empty model", [](CProgIDMgr& m) { return m.SetModel(""); }, true,
       "91:23:45:12:34:05:06:00"},
      {"model too large", [](CProgIDMgr& m) { return m.SetModel("100"); }, false,
       "91:23:45:12:34:05:06:07"},
      {"model that is no number", [](CProgIDMgr& m) { return m.SetModel("zz"); }, false,
       "91:23:45:12:34:05:06:07"},
      {"not a development ID", [](CProgIDMgr& m) { return m.SetFormat(false); }, true,
       "81:23:45:12:34:05:06:07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the case from the same ID, so the cases do not depend on their order.
    manager_.SetProgramID("91:23:45:12:34:05:06:07", false);
    EXPECT_EQ(c.set(manager_), c.result);
    EXPECT_EQ(manager_.GetProgramID(), c.after);
  }
}

// Colons may be left out and are put in, letters keep their case, and a blank counts as a digit.
// The registered manufacturer comes in only for the bare default ID with the flag set. Text with
// 15 or 17 digits is refused, even with that flag.
TEST_F(ProgramIdModel, TakesSixteenDigitsOrTheRegisteredDefault) {
  struct Case {
    const char* text;
    bool registeredDefault;
    const char* after;
  } cases[] = {
      {"9000000000000000", true, "90:04:D2:00:00:00:00:00"},
      {"9000000000000000", false, kDefault},
      {"80:0a:bc:12:34:05:06:07", false, "80:0a:bc:12:34:05:06:07"},
      {"80-0A-BC-12-34-05-06-0", false, kDefault},  // 15 digits
      {"80:0A:BC:12:34:05:06:077", true, kDefault}, // 17 digits
      {"8 :0A:BC:12:34:05:06:07", false, "8 :0A:BC:12:34:05:06:07"},
  };
  for (const Case& c : cases) {
    // A new manager per case, so refused text shows as the default and not as the previous case's
    // ID. It is not loaded: the registered number comes from the hive, not from the lists.
    CProgIDMgr manager;
    manager.SetProgramID(c.text, c.registeredDefault);
    EXPECT_EQ(manager.GetProgramID(), c.after) << c.text;
  }
}

class ProgramIdModelBadRegistration : public ProgramIdModel {
protected:
  // 2000000 lies above 1048575 and does not fit the five manufacturer digits.
  ProgramIdModelBadRegistration() : ProgramIdModel("2000000") {}
};

TEST_F(ProgramIdModelBadRegistration, AnOutOfRangeRegisteredNumberLeavesManufacturerZero) {
  // Moves the ID away from the default first; otherwise the final check would hold even if the
  // second call did nothing.
  manager_.SetProgramID("9123456789ABCDEF", false);
  manager_.SetProgramID("9000000000000000", true);
  EXPECT_EQ(manager_.GetProgramID(), kDefault);
}

// Getters write their field back, so reading can change the ID: the manufacturer digits 00 12
// contain a blank, are returned as they stand, and leave five blanks behind. A blank in the usage
// leaves the ID alone. For C5 the flags are taken off before the lookup of 5 but stay in the ID.
TEST_F(ProgramIdModel, NameGettersGiveNumberAndNameOrEnterNumber) {
  struct Case {
    const char* id;
    std::function<std::string(CProgIDMgr&, std::string&)> get;
    const char* name;
    const char* number;
    const char* after; // the ID after the getter rewrote its field
  } cases[] = {
      {"90:04:D2:00:00:00:00:00",
       [](CProgIDMgr& m, std::string& n) { return m.GetManufacturer(n); }, "Registered Maker",
       "1234", "90:04:D2:00:00:00:00:00"},
      {"90:00:63:00:00:00:00:00",
       [](CProgIDMgr& m, std::string& n) { return m.GetManufacturer(n); },
       "<Enter Number [Decimal]>", "99", "90:00:63:00:00:00:00:00"},
      {"90:0 :12:00:00:00:00:00",
       [](CProgIDMgr& m, std::string& n) { return m.GetManufacturer(n); },
       "<Enter Number [Decimal]>", "00 12", "9 :  :  :00:00:00:00:00"},
      {"90:00:00:00:00:00:04:00", [](CProgIDMgr& m, std::string& n) { return m.GetChannelType(n); },
       "TP/FT-10", "4", "90:00:00:00:00:00:04:00"},
      {"90:00:00:00:00:00:FF:00", [](CProgIDMgr& m, std::string& n) { return m.GetChannelType(n); },
       "<Enter Number [Decimal]>", "255", "90:00:00:00:00:00:FF:00"},
      {"90:00:00:00:00:C5:00:00", [](CProgIDMgr& m, std::string& n) { return m.GetUsage(n); },
       "Field device", "5", "90:00:00:00:00:C5:00:00"},
      // The usage list holds "07": numbers are found by their text.
      {"90:00:00:00:00:07:00:00", [](CProgIDMgr& m, std::string& n) { return m.GetUsage(n); },
       "<Enter Number [Decimal]>", "7", "90:00:00:00:00:07:00:00"},
      {"90:00:00:00:00: 7:00:00", [](CProgIDMgr& m, std::string& n) { return m.GetUsage(n); },
       "<Enter Number [Decimal]>", " 7", "90:00:00:00:00: 7:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    manager_.SetProgramID(c.id, false);
    // A value no case expects, so a getter that fails to set the number is caught.
    std::string number = "unset";
    EXPECT_EQ(c.get(manager_, number), c.name);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(manager_.GetProgramID(), c.after);
  }
}

// Both numbers must match one entry: class 01 is known, but with subclass 09 it finds nothing.
// Numbers come back in decimal with at least two digits, so FF reads 255 and 01 stays 01. One
// blank digit in the class also clears the subclass 02.
TEST_F(ProgramIdModel, DeviceClassIsFoundByItsTwoNumbers) {
  struct Case {
    const char* id;
    const char* name;
    const char* classNumber;
    const char* subclassNumber;
    const char* after;
  } cases[] = {
      {"90:00:00:01:02:00:00:00", "Temperature sensor", "01", "02", "90:00:00:01:02:00:00:00"},
      {"90:00:00:FF:FF:00:00:00", "Spare class", "255", "255", "90:00:00:FF:FF:00:00:00"},
      {"90:00:00:01:09:00:00:00", "<Enter Number [Decimal]>", "01", "09",
       "90:00:00:01:09:00:00:00"},
      // A class that was not given becomes 00:00 and names no class.
      {"90:00:00:0 :02:00:00:00", "<Enter Number [Decimal]>", "", "", "90:00:00:00:00:00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    manager_.SetProgramID(c.id, false);
    std::string classNumber, subclassNumber;
    EXPECT_EQ(manager_.GetDeviceClass(classNumber, subclassNumber), c.name);
    EXPECT_EQ(classNumber, c.classNumber);
    EXPECT_EQ(subclassNumber, c.subclassNumber);
    EXPECT_EQ(manager_.GetProgramID(), c.after);
  }
}

TEST_F(ProgramIdModel, UsageFlagsAndModelReadTheirDigits) {
  manager_.SetProgramID("90:00:00:00:00:C5:00:7f", false);
  EXPECT_TRUE(manager_.IsChangeableInterface());
  EXPECT_TRUE(manager_.IsUsageByProfile());
  EXPECT_EQ(manager_.GetModel(), "7f");
  // 45 has the bit 40 but not 80, which tells the two flags apart.
  manager_.SetProgramID("90:00:00:00:00:45:00:7f", false);
  EXPECT_FALSE(manager_.IsChangeableInterface());
  EXPECT_TRUE(manager_.IsUsageByProfile());
  // C alone would carry both flag bits, but with a blank beside it the pair is no number and
  // neither flag is reported.
  manager_.SetProgramID("90:00:00:00:00:C :00:7f", false);
  EXPECT_FALSE(manager_.IsChangeableInterface());
  EXPECT_FALSE(manager_.IsUsageByProfile());
}

// The width is counted in hexadecimal digits: 7 at width 5 is padded to 00007, and 256 is 100, one
// digit too many for width 2. Empty text gives blanks here, although SetManufacturer takes it as
// zero. The last case is too large even for 64 bits and must be refused, not wrapped.
TEST(ProgramIdModelHexField, GivesWidthDigitsBlanksOrRefuses) {
  struct Case {
    const char* decimal;
    int width;
    bool result;
    const char* out;
  } cases[] = {
      {"255", 2, true, "FF"},
      {"7", 5, true, "00007"},
      {"", 2, true, "  "},
      {"1 2", 2, true, "  "},
      {"256", 2, false, "x"},
      {"-3", 2, false, "x"},
      {"99999999999999999999", 5, false, "x"},
  };
  for (const Case& c : cases) {
    // Seeded so that a refusal can be seen to leave the caller's string untouched.
    std::string out = "x";
    EXPECT_EQ(CProgIDMgr::ToHexField(c.decimal, c.width, out), c.result) << c.decimal;
    EXPECT_EQ(out, c.out) << c.decimal;
  }
}

} // namespace
