// The device files of each framework and the generation as a whole: the Tarvo and Brevik
// literals and data, the start, stop and persistence code, the files written with their
// banners and guards, the framework's files copied, and what a failure leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/project/kaw_exception.h"
#include "builder/tests/codegen_support.h"
#include "devdata/filename.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

using codegen_test::Device;
using codegen_test::Holds;
using codegen_test::kBrevikBuild;
using codegen_test::kQuendelBuild;
using codegen_test::kTarvoBuild;

/// The line that defines the macro, "" when none does.
std::string Literal(const StringList& lines, const std::string& name) {
  // The space after the name is part of the match, so asking for VYN_DMF_WINDOW does not find
  // VYN_DMF_WINDOW_SIZE. The match is anchored at the start of the line, and the first hit wins.
  for (const std::string& line : lines)
    if (line.rfind("#define " + name + " ", 0) == 0)
      return line;
  return "";
}

/// The literal's value: what follows the name and its padding.
std::string Value(const StringList& lines, const std::string& name) {
  std::string line = Literal(lines, name);
  return line.empty() ? "" : plat::TrimLeft(line.substr(8 + name.size()));
}

// Runs the writer anew on each call, so a preference changed since the last call shows in the
// result. The header is emptied first because Literal returns the first match, and a line left
// from an earlier run would hide the new one.
std::string Tarvo(Device& d, const std::string& name) {
  d.generator->deviceHeader.RemoveAll();
  EXPECT_TRUE(d.generator->WriteTarvoLiterals(d.generator->deviceHeader));
  return Value(d.generator->deviceHeader, name);
}

TEST(TarvoLiterals, CaptureTheConfigurationAndTheDevice) {
  Device d("model_a", 2);
  d.Attach();
  // The signature comes from a seeded random source and each call of Tarvo runs the writer again,
  // so this check stands ahead of every other call in the test.
  EXPECT_EQ(Tarvo(d, "VYN_APP_SIGNATURE"), "0x00294823ul") << "two draws of the seeded source";
  // A reference into the preferences: the assignments below change what the next call of Tarvo
  // writes, without another Attach.
  TarvoStackConfig& config = d.preferences.GetTarvoConfig();
  config.transceiver = 7708;
  // The name depends on transceiver and clock together. Type 7708 gives the 20MHz name at clock 20
  // and the default name at 2.5, while 7900 gives the custom name with the clock still at 2.5.
  d.preferences.SetClock("20");
  EXPECT_EQ(Tarvo(d, "VYN_TRANSCEIVER"), "TarvoTransceiverType20MHz");
  // The whole line is compared once here, because Value trims the padding and would not notice a
  // change in the column layout.
  EXPECT_EQ(Literal(d.generator->deviceHeader, "VYN_TRANSCEIVER"),
            "#define VYN_TRANSCEIVER                TarvoTransceiverType20MHz");
  d.preferences.SetClock("2.5");
  EXPECT_EQ(Tarvo(d, "VYN_TRANSCEIVER"), "TarvoTransceiverTypeDefault");
  config.transceiver = 7900;
  EXPECT_EQ(Tarvo(d, "VYN_TRANSCEIVER"), "TarvoTransceiverTypeCustom");

  // The comment turns milliseconds into seconds with three padded decimals. The value 50 has to
  // read 0.050, which shows that the fraction is filled with zeros on the left.
  config.transmitTtl = 1500;
  EXPECT_EQ(Tarvo(d, "VYN_TX_TRANSACTION_TTL"), "1500   /* 1.500 seconds */");
  config.transmitTtl = 50;
  EXPECT_EQ(Tarvo(d, "VYN_TX_TRANSACTION_TTL"), "50   /* 0.050 seconds */");

  config.averageDynamicSdSize = 16;
  // The configured average of 16 counts only while there are dynamic network variables: with none
  // the literal is 0, and with 3 it is 16.
  config.dynamicNvs = 0;
  EXPECT_EQ(Tarvo(d, "VYN_AVG_DYN_NV_SD_LENGTH"), "0");
  config.dynamicNvs = 3;
  EXPECT_EQ(Tarvo(d, "VYN_AVG_DYN_NV_SD_LENGTH"), "16");

  // For this framework, switching the event off leaves the timer at its 7 seconds. The Brevik
  // literals behave differently: there the timer itself becomes 0u.
  d.preferences.SetServicePinHeldNotification(false);
  d.preferences.SetServicePinNotificationDelay(7);
  EXPECT_EQ(Tarvo(d, "VYN_SERVICE_PIN_EVENT"), "0   /* (event disabled) */");
  EXPECT_EQ(Tarvo(d, "VYN_SERVICE_PIN_TIMER"), "7   /* 7 seconds */");
  EXPECT_EQ(Tarvo(d, "VYN_STATIC_NV_COUNT"), "2");
  EXPECT_EQ(Tarvo(d, "VYN_BINDABLE_MT_COUNT"), "1");
  EXPECT_EQ(Tarvo(d, "VYN_NVD_MODEL_FLASH_DIRECT"), "1");
  EXPECT_EQ(Tarvo(d, "VYN_NVD_MODEL_FILE_SYSTEM"), "0");
  EXPECT_EQ(Tarvo(d, "VYN_NODE_SD_STRING"), "\"&3.4@0,1 The device of model A\"");
  EXPECT_EQ(Tarvo(d, "VYN_PROGRAM_ID"), "\"8F:FF:FF:05:00:0A:04:01\"");
  EXPECT_EQ(Tarvo(d, "VYN_DMF_ENABLED"), "0");
  EXPECT_EQ(Tarvo(d, "VYN_DMF_WINDOW_START"), "0xA100");
  EXPECT_EQ(Tarvo(d, "VYN_DMF_WINDOW_USAGE"), "120   /* (1%) */");
  EXPECT_EQ(Tarvo(d, "VYN_BUFFER_XCVR_PRIO_OUT_COUNT"), "3");
}

// The texts come from outside and end up inside C string literals, so a quote or backslash must
// not end or alter the literal. Each expected value is the C source text, escaped once more for
// this file.
TEST(TarvoLiterals, WriteOutsideTextsAsLiteralsThatMeanThemExactly) {
  Device d("all_kinds", 2);
  // A C hex escape takes in every hex digit that follows it. The a and b after an escape are
  // therefore written as \x61 and \x62 themselves, while the m of models is no hex digit and can
  // stay plain.
  d.preferences.SetModelFile("C:\\models\\a\"b.kx");
  // The value is two question marks and a slash, which C can read as a trigraph for a backslash,
  // and that would swallow the closing quote. The generated text breaks the sequence by escaping
  // the second mark, and the \? here does the same for this source.
  d.preferences.GetTarvoConfig().nvdRoot = "root ?\?/";
  d.Attach();
  EXPECT_EQ(Tarvo(d, "VYN_MODEL_FILE"), "\"C:\\x5Cmodels\\x5C\\x61\\x22\\x62.kx\"");
  EXPECT_EQ(Tarvo(d, "VYN_NVD_ROOT_NAME"), "\"root ?\\x3F/\"");
  EXPECT_EQ(Tarvo(d, "VYN_NODE_SD_STRING"), "\"node \\x22sd\\x22 \\x5C text */ here\"");
}

TEST(TarvoLiterals, GiveTheWindowUsageAsAShareOfItsSize) {
  Device d("cp_dmf", 2);
  d.Attach();
  EXPECT_EQ(Tarvo(d, "VYN_DMF_ENABLED"), "1");
  EXPECT_EQ(Tarvo(d, "VYN_DMF_WINDOW_START"), "0x0001");
  EXPECT_EQ(Tarvo(d, "VYN_DMF_WINDOW_SIZE"), "65534");
  // The share is cut to whole percent: 120 of 65534 bytes is about 0.18%, which gives 0%.
  EXPECT_EQ(Tarvo(d, "VYN_DMF_WINDOW_USAGE"), "120   /* (0%) */");
  // With no override and file access preferences that hold nothing, the window falls back to 11776
  // bytes. The context keeps the address of the local object, so that object has to live until the
  // pointer is replaced below.
  d.preferences.SetFawOverrideSize(0);
  CFileAccessPrefs empty;
  d.context.fileAccess = &empty;
  d.Attach();
  EXPECT_EQ(Tarvo(d, "VYN_DMF_WINDOW_SIZE"), "11776");
  // Without file access preferences the window has size zero, and a share of it would mean
  // dividing by zero. The expected answer is a usage of 0 shown as 100%.
  d.context.fileAccess = nullptr;
  d.Attach();
  EXPECT_EQ(Tarvo(d, "VYN_DMF_WINDOW_USAGE"), "0   /* (100%) */") << "a window of no size is full";
}

TEST(TarvoControlData, TakesTheParametersOfTheTransceiverAndClock) {
  // Each row gives the settings, whether the writer accepts them, and the first line of the
  // parameter array. Refused rows have a null line, which must not be read. The spellings 1/2 and
  // 0.5 have to give the same result, while a multiplier of 3 and the transceiver 7000 are
  // refused.
  const struct {
    int transceiver;
    const char* clock;
    const char* multiplier;
    bool written;
    const char* first;
  } cases[] = {
      {7708, "10", "1", true, "        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }"},
      {7900, "10", "1/2", true, "        { 0x25, 0x2E, 0x08, 0x05, 0x0C, 0x0E, 0x0F, 0x00,"},
      {7900, "10", "0.5", true, "        { 0x25, 0x2E, 0x08, 0x05, 0x0C, 0x0E, 0x0F, 0x00,"},
      {7900, "10", "1", true, "        { 0x2E, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,"},
      {7900, "10", "2", true, "        { 0x37, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,"},
      {7900, "10", "4", true, "        { 0x38, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,"},
      {7900, "10", "8", true, "        { 0x41, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,"},
      // At another clock the stack takes the transceiver's own parameters.
      {7900, "20", "2", true, "        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }"},
      {7900, "10", "3", false, nullptr},
      {7000, "10", "1", false, nullptr},
  };
  for (const auto& c : cases) {
    // A new device for each row keeps the settings of one case from reaching the next, and its
    // source list starts out empty.
    Device d("model_a", 2);
    d.preferences.GetTarvoConfig().transceiver = c.transceiver;
    d.preferences.SetClock(c.clock);
    d.preferences.SetClockMultiplier(c.multiplier);
    d.Attach();
    StringList& lines = d.generator->deviceSource;
    EXPECT_EQ(d.generator->WriteControlData(lines), c.written) << c.transceiver << c.multiplier;
    // A refusal must leave nothing behind, so that no half-written structure gets into the source.
    // The row ends here because there are no lines to index.
    if (!c.written) {
      EXPECT_TRUE(lines.IsEmpty());
      continue;
    }
    ASSERT_GE(lines.GetCount(), 7);
    EXPECT_EQ(lines.GetAt(5), "        VYN_TRANSCEIVER,");
    EXPECT_EQ(lines.GetAt(6), c.first) << c.transceiver << " " << c.multiplier;
    const bool second = std::string(c.first).back() == ',';
    EXPECT_EQ(lines.GetAt(7),
              second ? (std::string(c.multiplier) == "1/2" || std::string(c.multiplier) == "0.5"
                            ? "          0x04, 0x00, 0xA4, 0x00, 0x00, 0x00, "
                              "0x00, 0x00 }"
                            : "          0x04, 0x00, 0xFC, 0x00, 0x00, 0x00, "
                              "0x00, 0x00 }")
                     : "    },");
  }
}

TEST(TarvoInterfaceData, TakesTheProgramIdBytesAndRefusesAMalformedOne) {
  Device d("model_a", 2);
  // Colon, dot and dash all separate bytes, letters may be of either case, and a single digit is
  // padded: "0" becomes 0x00u and "a" becomes 0x0Au.
  d.preferences.SetProgramID("9f:ff.ff-05:0:a:4:1");
  d.Attach();
  ASSERT_TRUE(d.generator->WriteInterfaceData(d.generator->deviceSource));
  EXPECT_EQ(d.generator->deviceSource.GetAt(3),
            "    {0x9Fu, 0xFFu, 0xFFu, 0x05u, 0x00u, 0x0Au, 0x04u, 0x01u},");
  // A text that is no program ID cannot become C of its own.
  d.preferences.SetProgramID("1};int x;{2:3:4:5:6:7:8");
  EXPECT_THROW(d.generator->WriteInterfaceData(d.generator->deviceSource), CKawException);
}

TEST(TarvoSegmentSize, CountsTheFilesThatArePersistent) {
  // The expected bodies differ by the value files a device has. A read-only file counts only when
  // the stack is built with it writeable, so it appears in one branch of the #if, while a
  // writeable file is counted in both.
  const struct {
    const char* device;
    std::vector<std::string> body;
  } cases[] = {
      {"model_a", {"    return (unsigned)nonVolatileNvData;"}},
      {"cp_ro",
       {"#if VYN_READONLY_FILE_IS_WRITEABLE",
        "        return (unsigned)(sizeof(vynReadOnlyValueFile)+nonVolatileNvData);", "#else",
        "        return (unsigned)nonVolatileNvData;",
        "#endif /* VYN_READONLY_FILE_IS_WRITEABLE */"}},
      {"cp_dmf",
       {"#if VYN_READONLY_FILE_IS_WRITEABLE",
        "        return (unsigned)(sizeof(vynWriteableValueFile)+sizeof(vynReadOnlyValueFile)+"
        "nonVolatileNvData);",
        "#else", "        return (unsigned)(sizeof(vynWriteableValueFile)+nonVolatileNvData);",
        "#endif /* VYN_READONLY_FILE_IS_WRITEABLE */"}},
  };
  for (const auto& c : cases) {
    Device d(c.device, 2);
    d.Attach();
    ASSERT_TRUE(d.generator->WriteSegmentSize(d.generator->deviceSource));
    std::vector<std::string> lines = builder_test::Lines(d.generator->deviceSource);
    // Six lines are skipped at the front and two at the back below. With fewer than eight the
    // range would run backwards, so the test has to stop here.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[4], "unsigned VynNvdGetApplicationSegmentSize(void)");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end() - 2), c.body) << c.device;
  }
}

// A device with only read-only values must not mention the writeable file at all, and the copy of
// its read-only file sits behind the same macro as in the segment size. The copied size is checked
// against the buffer.
TEST(TarvoSerializers, CopyOnlyWhatIsPersistent) {
  Device ro("cp_ro", 2);
  ro.Attach();
  ASSERT_TRUE(ro.generator->WriteSerializers(ro.generator->deviceSource));
  EXPECT_FALSE(Holds(ro.generator->deviceSource, "vynWriteableValueFile"));
  EXPECT_TRUE(Holds(ro.generator->deviceSource,
                    "#if VYN_READONLY_FILE_IS_WRITEABLE\n    if (result == VynApiNoError) {\n"
                    "        if (offset + sizeof(vynReadOnlyValueFile) > size)"));

  Device none("no_nvs", 2);
  none.Attach();
  ASSERT_TRUE(none.generator->WriteSerializers(none.generator->deviceSource));
  EXPECT_FALSE(Holds(none.generator->deviceSource, "nvTable"));
  // With no network variables to copy, the parameter goes unused, and the cast to void keeps the
  // compiler from warning about it in the generated code.
  EXPECT_TRUE(Holds(none.generator->deviceSource, "    (void)toNvMemory;"));
}

TEST(TarvoStartAndStop, KeepTheirCodeWithoutTheTemplateComments) {
  Device d("model_a", 2);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteInitExit(d.generator->deviceSource));
  // The entries at 0 and 2 each hold a complete function as one text with line breaks inside, so
  // the checks below search within an entry instead of comparing lines.
  ASSERT_EQ(d.generator->deviceSource.GetCount(), 4);
  const std::string& init = d.generator->deviceSource.GetAt(0);
  EXPECT_NE(init.find(" * Creates and starts the TARVO stack for this device.\n */\n"
                      "VynApiError VynInit(void)\n{\n"
                      "    VynApiError result = VynCreateStack(&interfaceData, &controlData);"),
            std::string::npos)
      << init;
  EXPECT_NE(init.find("#if VYN_DMF_ENABLED\n    if (result == VynApiNoError)\n"
                      "        result = VynRegisterMemoryWindow(VYN_DMF_WINDOW_START, "
                      "VYN_DMF_WINDOW_USAGE);"),
            std::string::npos);
  EXPECT_EQ(
      d.generator->deviceSource.GetAt(2),
      "/*\n * Function: VynExit\n * Stops the device.\n */\nvoid VynExit(void)\n{\n"
      "    /* Add the application's own termination code here. */\n    VynDestroyStack();\n}");

  d.preferences.SetUseVerboseComments(true);
  // The list is emptied so that VynExit is again at index 2 after the second run. The text taken
  // as init above is not used past this point.
  d.generator->deviceSource.RemoveAll();
  ASSERT_TRUE(d.generator->WriteInitExit(d.generator->deviceSource));
  EXPECT_NE(d.generator->deviceSource.GetAt(2).find(
                " * Stops the device.\n * \n * Call this function to stop the TARVO stack"),
            std::string::npos);
}

// The counterpart of Tarvo for the other framework. It returns the whole define, since the checks
// also cover padding and comments, and "" means that the macro is not defined at all.
std::string Brevik(Device& d, const std::string& name) {
  d.generator->deviceHeader.RemoveAll();
  EXPECT_TRUE(d.generator->WriteBrevikLiterals(d.generator->deviceHeader));
  return Literal(d.generator->deviceHeader, name);
}

TEST(BrevikLiterals, SetTheApiFromThePreferencesAndTheInterface) {
  Device d("model_a", 1, kBrevikBuild);
  d.preferences.SetIncludeApx(true);
  // Explicit addressing is off here, yet the macro still evaluates to 0x20, because it is or-ed
  // with VYN_APX_ENABLED, which is 0x20. The second half turns both settings round and reaches
  // 0x20 from the other operand.
  d.generator->SetExplicitAddressing(false);
  d.preferences.SetServicePinHeldNotification(false);
  // The delay of 10 has no effect while the held notification is off: the timer is 0u. It becomes
  // 10u further down, once the notification is on.
  d.preferences.SetServicePinNotificationDelay(10);
  d.Attach();
  EXPECT_EQ(Brevik(d, "VYN_APP_OUTPUT_BUFSIZE"), "#define VYN_APP_OUTPUT_BUFSIZE 20u");
  EXPECT_EQ(Brevik(d, "VYN_APP_INPUT_BUFSIZE"), "#define VYN_APP_INPUT_BUFSIZE  210u");
  EXPECT_EQ(Brevik(d, "VYN_APX_ENABLED"),
            "#define VYN_APX_ENABLED   0x20   /* 0x20: APX API supported, 0x00 otherwise. Also "
            "enables expl. addressing! */");
  EXPECT_EQ(Brevik(d, "VYN_EXPLICIT_ADDRESSING"),
            "#define VYN_EXPLICIT_ADDRESSING (0x00|VYN_APX_ENABLED)    /* 0x20: enable expl. "
            "addressing (zero to disable) */");
  EXPECT_EQ(Brevik(d, "VYN_SERVICE_PIN_TIMER"), "#define VYN_SERVICE_PIN_TIMER 0u");
  EXPECT_EQ(Brevik(d, "STD_PROGRAM_ID"), "#define STD_PROGRAM_ID \"8F:FF:FF:05:00:0A:04:01\"");
  EXPECT_EQ(Brevik(d, "VYN_DMF_WINDOW_SIZE"), "#define VYN_DMF_WINDOW_SIZE  0");
  EXPECT_EQ(Brevik(d, "VYN_DMF_WINDOW_START"), "") << "file transfer has no window";
  EXPECT_EQ(Brevik(d, "VYN_DMF_WINDOW_USAGE"), "");
  EXPECT_EQ(Brevik(d, "VYN_APP_INIT_MSG_SIZE"),
            "#define VYN_APP_INIT_MSG_SIZE     28   /* size of the app init message */");

  // The preferences change without a new Attach, so the writer has to read them at each run and
  // keep nothing from the first half.
  d.preferences.SetIncludeApx(false);
  d.preferences.SetIncludeExtApi(true);
  d.preferences.SetUsOp(true);
  d.preferences.SetServicePinHeldNotification(true);
  d.generator->SetExplicitAddressing(true);
  EXPECT_EQ(Brevik(d, "VYN_APX_ENABLED"),
            "#define VYN_APX_ENABLED   0x00   /* 0x20: APX API supported, 0x00 otherwise. Also "
            "enabled expl. addressing! */");
  EXPECT_EQ(Brevik(d, "VYN_EXPLICIT_ADDRESSING"),
            "#define VYN_EXPLICIT_ADDRESSING (0x20|VYN_APX_ENABLED)    /* 0x20: enable expl. "
            "addressing (zero to disable) */");
  EXPECT_EQ(Brevik(d, "VYN_SERVICE_PIN_TIMER"), "#define VYN_SERVICE_PIN_TIMER 10u");
  EXPECT_EQ(Brevik(d, "VYN_NM_QUERY_FUNCTIONS"),
            "#define VYN_NM_QUERY_FUNCTIONS 1      /* include Query... functions */");
  EXPECT_EQ(
      Brevik(d, "VYN_UTILITY_FUNCTIONS"),
      "#define VYN_UTILITY_FUNCTIONS  1   /* control inclusion of utility functions (0,1) */");

  Device dmf("cp_dmf", 1, kBrevikBuild);
  dmf.Attach();
  EXPECT_EQ(Brevik(dmf, "VYN_DMF_WINDOW_START"), "#define VYN_DMF_WINDOW_START 0x0001u");
  EXPECT_EQ(Brevik(dmf, "VYN_DMF_WINDOW_USAGE"), "#define VYN_DMF_WINDOW_USAGE 120u   /* 0% */");
  EXPECT_EQ(Brevik(dmf, "VYN_DMF_ENABLED"), "#define VYN_DMF_ENABLED  1");
}

// The functions have to exist even when a table does not, so that code calling them still links.
// The data functions keep returning their arrays, and only those for the missing tables return
// NULL.
TEST(AccessFunctions, AnswerNullForTablesADeviceDoesNotHave) {
  Device brevik("no_nvs", 1, kBrevikBuild);
  brevik.Attach();
  ASSERT_TRUE(brevik.generator->WriteBrevikAccessFunctions(brevik.generator->deviceSource));
  EXPECT_EQ(Device::Text(brevik.generator->deviceSource),
            "const VynByte* VynGetSiData(unsigned* pLength)\n{\n"
            "    *pLength = (unsigned)sizeof(siData);\n    return siData;\n}\n\n"
            "const VynByte* VynGetAppInitData(void)\n{\n    return appInitData;\n}\n\n"
            "const VynNvDescription* VynGetNvTable(void)\n{\n    return NULL;\n}\n\n"
            "const VynMtDescription* VynGetMtTable(void)\n{\n    return NULL;\n}\n\n");
  Device tarvo("no_nvs", 2);
  tarvo.Attach();
  ASSERT_TRUE(tarvo.generator->WriteTarvoAccessFunctions(tarvo.generator->deviceSource));
  EXPECT_EQ(builder_test::Lines(tarvo.generator->deviceSource)[6], "    return NULL;");
  EXPECT_EQ(builder_test::Lines(tarvo.generator->deviceSource)[15], "    return NULL;");
}

/// The file names of a folder.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no fixed order, so they are sorted to make lists
  // comparable. The order is by character code, which puts capitals ahead of small letters.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Generation, WritesTheFourFilesOfTheLibrarysNamesAndCopiesTheFramework) {
  Device d("model_a", 2);
  ASSERT_TRUE(d.Generate());
  // The exact list covers four generated files and four copied ones. It would also show a
  // temporary file left behind.
  EXPECT_EQ(Listing(d.output.Path("")),
            (std::vector<std::string>{"TarvoApi.h", "TarvoDev.c", "TarvoDev.h", "TarvoStack.c",
                                      "VynCpTypes.h", "VynMemoryCallbacks.h", "VynNvTypes.h",
                                      "VynPlatform.h"}));
  const std::string header = d.File("TarvoDev.h");
  EXPECT_EQ(header.substr(0, header.find(" *   Copyright")),
            "/*  \n"
            " *   File: TarvoDev.h\n"
            " *   Generated by Corvane Parlane Dizerizud Ivivuvovi 4.00.11\n"
            " *\n"
            " *   Created on Mon Jan 05 10:00:00 2026\n"
            " *   This file applies to the device with program ID 8F:FF:FF:05:00:0A:04:01\n"
            " *\n");
  EXPECT_NE(header.find("may replace it on the next build.\n */\n#if !defined(DEFINED_TARVODEV_H)\n"
                        "#define DEFINED_TARVODEV_H\n\n#include <stddef.h>\n"),
            std::string::npos);
  EXPECT_TRUE(
      header.ends_with("\n#endif  /* defined(DEFINED_TARVODEV_H) */\n/* end of file. */\n"));
  EXPECT_NE(header.find("#include \"TarvoApi.h\"\n"), std::string::npos);
  EXPECT_NE(d.File("TarvoDev.c").find("#if !defined(DEFINED_TARVODEV_C)"), std::string::npos)
      << "the guard frames the source too";

  // The library's own names, whatever the framework.
  Device brevik("model_a", 1, kTarvoBuild);
  ASSERT_TRUE(brevik.Generate());
  EXPECT_NE(brevik.File("TarvoDev.c").find("#include \"TarvoDev.h\"\n#include \"TarvoApi.h\""),
            std::string::npos);
  // An empty text stands for a file that does not exist.
  EXPECT_EQ(brevik.File("BrevikDev.c"), "");
  Device quendel("model_a", 1, kQuendelBuild);
  ASSERT_TRUE(quendel.Generate());
  // This library puts no prefix before its names, so the source includes plain Dev.h and Api.h.
  EXPECT_NE(quendel.File("Dev.c").find("#include \"Dev.h\"\n#include \"Api.h\""),
            std::string::npos);
}

TEST(Generation, NamesTheBitFieldsAlikeInEveryBuildOfALoadedLibrary) {
  Device d("model_a", 1, kBrevikBuild);
  ASSERT_TRUE(d.Generate());
  const std::string first = d.File("VynNvTypes.h");
  // The second run uses the same generator object. Any naming state carried over from the first
  // run would give the bit fields other names and make the two texts differ.
  ASSERT_TRUE(d.Generate());
  EXPECT_EQ(d.File("VynNvTypes.h"), first);
  EXPECT_NE(first.find("#define VYN_A_MASK  0x80"), std::string::npos);
}

TEST(Generation, OfAFrameworkTheLibraryDoesNotGenerateWritesNothing) {
  // Framework 2 with the Brevik library is a valid framework in the wrong library, so the
  // generator declines quietly. Framework 3 below is known to none of them, and there the
  // generator reports the error itself.
  Device tarvo("model_a", 2, kBrevikBuild);
  EXPECT_FALSE(tarvo.Generate());
  EXPECT_TRUE(tarvo.console.TakeProblems().empty()) << "the run dispatch reports it";
  EXPECT_TRUE(Listing(tarvo.output.Path("")).empty());

  Device dorv("model_a", 3);
  EXPECT_FALSE(dorv.Generate());
  EXPECT_EQ(dorv.console.TakeProblems(),
            std::vector<std::string>{
                "Error: No target framework has been supplied, or the requested framework is "
                "not registered with, or not known to, the Builder [WZF#53]"});
  EXPECT_TRUE(Listing(dorv.output.Path("")).empty());
}

TEST(Generation, AFailedFileLeavesTheFilesOfTheBuildBeforeAsTheyWere) {
  Device d("model_a", 2);
  for (const char* name : {"VynNvTypes.h", "VynCpTypes.h", "TarvoDev.h", "TarvoDev.c"})
    d.output.Write(name, "old\n");
  // A folder where the second file's temporary would go makes that write fail.
  const std::string blocked =
      d.output.Path("VynCpTypes.h." + std::to_string(static_cast<long>(getpid())) + ".tmp");
  // Opening a path for writing fails when a folder has that name. The name must match the writer's
  // pattern of target, process ID and .tmp, and the ID agrees because test and writer run in one
  // process.
  std::filesystem::create_directory(blocked);
  EXPECT_FALSE(d.Generate());
  const std::vector<std::string> problems = d.console.TakeProblems();
  ASSERT_EQ(problems.size(), 1u);
  // A search anchored at position 0 tests for a prefix. The system's reason after the last colon
  // is left open.
  EXPECT_EQ(problems[0].rfind("Error: Cannot write " + d.output.Path("VynCpTypes.h") + ": ", 0), 0u)
      << problems[0];
  // VynNvTypes.h comes before the blocked file and must still hold the old text. A file that was
  // written without trouble may therefore not replace its target while a later one can still fail.
  for (const char* name : {"VynNvTypes.h", "VynCpTypes.h", "TarvoDev.h", "TarvoDev.c"})
    EXPECT_EQ(d.File(name), "old\n") << name;
  // The test's own folder goes first, so that a .tmp name in the listing could come only from the
  // generator.
  std::filesystem::remove(blocked);
  EXPECT_EQ(Listing(d.output.Path("")),
            (std::vector<std::string>{"TarvoDev.c", "TarvoDev.h", "VynCpTypes.h", "VynNvTypes.h"}))
      << "no temporary is left, and no framework file was copied";
}

TEST(Generation, AWriterThatFailsStopsItBeforeAnyFileIsWritten) {
  Device d(1, kBrevikBuild);
  // The variable names a type that the input does not define. The fault appears while the lines
  // are being built, so even the files that do not depend on it must be absent from the output.
  d.Read("NV 0 n Nowhere 0 0 0 0 0 0 0 0 0 changeable:0 cp:0 \"\" key:1 inheriting:0 auth-cfg:0 "
         "prio-cfg:0 svc-cfg:0 max-rate:0 mean-rate:0\n");
  EXPECT_FALSE(d.Generate());
  EXPECT_EQ(
      d.console.TakeProblems(),
      std::vector<std::string>{"Error: The type Nowhere is referenced but not defined. [WZF#31]"});
  EXPECT_TRUE(Listing(d.output.Path("")).empty());
}

TEST(WriteFile, GuardsEachFileByItsNameAndReportsWhatItCannotCreate) {
  Device d("model_a", 2);
  d.Attach();
  StringList lines;
  lines.AddTail("int x;");
  // The guard is the file name in capitals, with each character that cannot stand in a macro name
  // replaced by an underscore: dash, space and dot in "my-file name.h" give
  // DEFINED_MY_FILE_NAME_H.
  ASSERT_TRUE(d.generator->WriteFile(lines, d.output.Path("my-file name.h")));
  const std::string text = d.File("my-file name.h");
  EXPECT_NE(text.find("#if !defined(DEFINED_MY_FILE_NAME_H)\n#define DEFINED_MY_FILE_NAME_H\n\n"
                      "int x;\n#endif  /* defined(DEFINED_MY_FILE_NAME_H) */\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(d.console.Take().back().second, "Created file " + d.output.Path("my-file name.h"));

  // The folder does not exist, and the writer is expected to report that instead of creating it.
  const std::string path = d.output.Path("missing/x.h");
  EXPECT_FALSE(d.generator->WriteFile(lines, path));
  EXPECT_EQ(d.console.TakeProblems(),
            std::vector<std::string>{"Error: Cannot write " + path +
                                     ": The system cannot find the file specified. [WZF#3]"});

  // The banner needs the program ID, and an attribute without a value fails when it is queried.
  // WriteFile has to turn that into a console message and a false result, so no exception reaches
  // the caller.
  d.xif.programId = CAttribute<std::string>();
  EXPECT_FALSE(d.generator->WriteFile(lines, d.output.Path("y.h")));
  EXPECT_EQ(d.console.TakeProblems(),
            std::vector<std::string>{"Error: An uninitialized property has been queried [BVK#4]"});
  EXPECT_EQ(d.File("y.h"), "") << "a file that failed is removed";
}

TEST(FrameworkFiles, AreCopiedWhenMissingAndNeverOverwritten) {
  Device d("model_a", 2);
  d.Attach();
  plat_test::ScratchFolder installed;
  const std::string a = installed.Write("a.c", "a\n");
  const std::string b = installed.Write("b.h", "b\n");
  const std::string gone = installed.Path("gone.h");
  // This path is only a name: kept.c exists in the output folder and not in the installed one. It
  // must raise no error, since a file that is already in place needs no source.
  const std::string kept = installed.Path("kept.c");
  d.output.Write("b.h", "mine\n");
  d.output.Write("kept.c", "mine\n");
  CStringEnum files((a + ";" + b + ";" + gone + ";" + kept).c_str(), ";");
  // The result is false because of gone.h alone. The file a.c listed before it is still copied,
  // and b.h is passed over without a message.
  EXPECT_FALSE(d.generator->CopyFrameworkFiles(files));
  EXPECT_EQ(d.File("a.c"), "a\n");
  EXPECT_EQ(d.File("b.h"), "mine\n");
  EXPECT_EQ(d.console.Take(),
            (std::vector<builder_test::Line>{
                {128, "Copied " + a + " to " + d.output.Path("a.c")},
                {130, "Error: File is required but missing: " + gone + " [WZF#57]"}}));

  // The source exists but the target folder does not. That gives a warning and true, whereas a
  // missing source gives an error and false.
  d.preferences.SetOutputFolder(d.output.Path("absent"));
  CStringEnum one(a.c_str(), ";");
  EXPECT_TRUE(d.generator->CopyFrameworkFiles(one)) << "a copy that fails only warns";
  EXPECT_EQ(d.console.TakeProblems(),
            std::vector<std::string>{"Warning: " + a + " can not be copied to " +
                                     d.output.Path("absent/a.c") +
                                     ": The system cannot find the file specified. [WZF#4006]"});
}

/// A framework of a scratch machine hive with the given builder library.
CTarget TargetOf(int id, const char* builder) {
  plat_test::ScratchFolder hive;
  const char* saved = std::getenv("NEXORA_MACHINE_HIVE");
  // The value is copied because the pointer from getenv may become invalid once setenv changes the
  // variable. Afterwards the pointer serves only to tell whether the variable was set.
  const std::string old = saved ? saved : "";
  setenv("NEXORA_MACHINE_HIVE", hive.Path("machine.reg").c_str(), 1);
  const std::string key = std::string(CTargets::kTargetsKey) + "\\T";
  plat::RegSetDword(plat::RegHive::LocalMachine, key, "Id", static_cast<uint32_t>(id));
  for (const char* value : {"Name", "Servers", "Help"})
    plat::RegSetString(plat::RegHive::LocalMachine, key, value, "x");
  plat::RegSetString(plat::RegHive::LocalMachine, key, "Templates", "Templates/Tarvo");
  plat::RegSetString(plat::RegHive::LocalMachine, key, "TemplatesFilter", "*.c;*.h");
  if (builder)
    plat::RegSetString(plat::RegHive::LocalMachine, key, "Builder", builder);
  // The target has to be built while the variable still points to the scratch hive. The caller
  // uses it after the hive is gone, so it must have read its values by then.
  CTarget target(plat::RegHive::LocalMachine, key);
  // A variable that was not set before is removed again, since an empty value is not the same as
  // none. The environment belongs to the whole process, and later tests would otherwise look into
  // the deleted hive.
  if (saved)
    setenv("NEXORA_MACHINE_HIVE", old.c_str(), 1);
  else
    unsetenv("NEXORA_MACHINE_HIVE");
  return target;
}

TEST(GeneratedFiles, AreTheFilesTheTargetsBuildWrites) {
  CFilename root;
  CFilename("$NEXORA$").GetAbsolute(root, nullptr);
  const std::string tarvo = std::string(root.c_str()) + "/Templates/Tarvo/";
  // The order follows the filter "*.c;*.h" of TargetOf: first the C source, then the headers by
  // name. Framework files are joined by semicolons, and generated names by commas.
  const std::string frameworks = tarvo + "TarvoStack.c;" + tarvo + "TarvoApi.h;" + tarvo +
                                 "VynMemoryCallbacks.h;" + tarvo + "VynPlatform.h";
  // The builder library decides the file names, so framework 1 with gen_tarvo lists TarvoDev
  // files. An unknown library falls back to the names that belong to the framework. Where library
  // and framework do not fit, only the three extensions remain and the framework files are left
  // out too.
  const struct {
    int id;
    const char* builder;
    std::string files;
  } cases[] = {
      {2, "gen_tarvo",
       "VynNvTypes.h,VynCpTypes.h,TarvoDev.h,TarvoDev.c,.xif,.xfb,.log," + frameworks},
      {1, "gen_brevik",
       "VynNvTypes.h,VynCpTypes.h,BrevikDev.h,BrevikDev.c,.xif,.xfb,.log," + frameworks},
      {1, "gen_tarvo",
       "VynNvTypes.h,VynCpTypes.h,TarvoDev.h,TarvoDev.c,.xif,.xfb,.log," + frameworks},
      {1, "gen_quendel", "VynNvTypes.h,VynCpTypes.h,Dev.h,Dev.c,.xif,.xfb,.log," + frameworks},
      {3, "gen_quendel", ".xif,.xfb,.log"},
      {2, "gen_brevik", ".xif,.xfb,.log"},
      {1, "someone_else",
       "VynNvTypes.h,VynCpTypes.h,BrevikDev.h,BrevikDev.c,.xif,.xfb,.log," + frameworks},
      {2, "someone_else",
       "VynNvTypes.h,VynCpTypes.h,TarvoDev.h,TarvoDev.c,.xif,.xfb,.log," + frameworks},
  };
  // One generator of the Brevik build answers for every row, so the list must come from the target
  // passed in and not from the generator's own build.
  AnsiC generator(kBrevikBuild);
  for (const auto& c : cases) {
    CTarget target = TargetOf(c.id, c.builder);
    EXPECT_EQ(generator.GetGeneratedFiles(target).GetList(), c.files) << c.id << c.builder;
  }
  EXPECT_EQ(AnsiC::ListFrameworkFiles(TargetOf(2, "gen_tarvo")).GetList(), frameworks)
      << "every .c file, then every .h file";
}

} // namespace
