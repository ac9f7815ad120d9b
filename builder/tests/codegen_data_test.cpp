// The device's data as C: network-variable declarations and definitions with their initial
// values and comments, the value files with their template file and directory, and the
// Brevik self-identification and application initialization data.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "builder/project/kaw_exception.h"
#include "builder/tests/codegen_support.h"

namespace {

using codegen_test::Device;
using codegen_test::Holds;

std::vector<std::string> Lines(const StringList& list) {
  return builder_test::Lines(list);
}

/// The lines of the list that begin with `prefix`.
std::vector<std::string> Starting(const StringList& list, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : list)
    if (line.rfind(prefix, 0) == 0)
      out.push_back(line);
  return out;
}

TEST(NvDeclarations, DeclareEachVariableOnceWithItsQualifiersAndDimension) {
  Device d("all_kinds", 2);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteNvDeclarations(d.generator->deviceHeader));
  EXPECT_EQ(
      Starting(d.generator->deviceHeader, "extern"),
      (std::vector<std::string>{"extern volatile AllKinds nviKinds;", "extern kxuInt nvoArr[3];",
                                "extern volatile kxsChar nviNeg;",
                                "extern volatile Celsius nviAlias;", "extern kxuQuad nvoQuad;"}));
}

TEST(NvDefinitions, GiveEachVariableItsValueAndAlignedSelfDocumentation) {
  Device d("model_a", 1);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteNvDefinitions(d.generator->deviceSource));
  EXPECT_EQ(Lines(d.generator->deviceSource),
            (std::vector<std::string>{
                "\n/*\n *  Network Variables", " */", "volatile kxuChar nviA;",
                "MyStruct nvoB = {128u, 5u};    /* sd_string(\"temp\") */", "", ""}));
}

TEST(NvDefinitions, KeepEachArrayElementsValueInItsPlace) {
  Device d("all_kinds", 2);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteNvDefinitions(d.generator->deviceSource));
  const std::vector<std::string> lines = Lines(d.generator->deviceSource);
  ASSERT_GE(lines.size(), 5u);
  // The second element has no value of its own: it is zero, and the third keeps its place.
  EXPECT_EQ(lines[4].substr(0, lines[4].find("}") + 2),
            "kxuInt nvoArr[3] = {\n    11u,\n    0,\n    33u\n};");
  EXPECT_NE(lines[4].find("/* sd_string(\"arr first\" ... \"arr last\") */"), std::string::npos);
  EXPECT_EQ(lines[5], "") << "an empty line follows a line with a comment";
  EXPECT_EQ(lines[6], "volatile kxsChar nviNeg = -1;")
      << "a negative value of a signed byte is the number it holds";
  EXPECT_EQ(lines[7], "volatile /* changeable_type */ Celsius nviAlias;");
  // Signed members take their negative values, each kind its own braces.
  EXPECT_EQ(lines[2].substr(0, lines[2].find(";") + 1),
            "volatile AllKinds nviKinds = {-2, 200u, -1, {1u, 44u}, 160u, 5u, {7u}, {9u, -3}, "
            "{1u, 2u, 3u, 4u}, {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}, {63u, 128u, 0, 0}, "
            "{10u, 20u, 30u}, {0, 7u}, 1u};");
  // A comment neither ends early nor opens another, and means the model's text exactly.
  EXPECT_NE(lines[2].find("/* sd_string(\"say *\\x2F and /\\x2A ok ?\\x3F= \\x80\") */"),
            std::string::npos)
      << lines[2];
}

TEST(NvDefinitions, GiveTheAddressVariableTheWindowWithDirectMemoryFiles) {
  Device d("cp_dmf", 2);
  ASSERT_EQ(d.access.GetAccessMethod(), CFileAccessPrefs::methodDirectMemory);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteNvDefinitions(d.generator->deviceSource));
  EXPECT_EQ(d.generator->deviceSource.GetAt(2),
            "SNVT_address nvoAddr = {\n    VYN_DMF_WINDOW_START/256u, "
            "VYN_DMF_WINDOW_START%256u\n};");
  EXPECT_EQ(d.generator->deviceSource.GetAt(4),
            "volatile /* changeable_type */ SNVT_temp nviValue = 20u;    /* sd_string(\"@0|1\") "
            "*/");
  EXPECT_EQ(d.generator->deviceSource.GetAt(6), "volatile /* cp */ SCPT_delay nciDelay;");
}

TEST(ItemKinds, NameTheConfigurationChangeableAndInheritingItems) {
  Device d("cp_dmf", 2);
  d.Attach();
  const CKxt::CNv& value = d.kxt.nvs.GetAt(1);
  EXPECT_EQ(d.generator->DescribeItemKinds(value, "/* ", " */ ", true),
            "/* cp, changeable_type */ ");
  EXPECT_EQ(d.generator->DescribeItemKinds(d.kxt.nvs.GetAt(0), "/* ", " */ ", false), "");
  EXPECT_EQ(d.generator->DescribeItemKinds(d.kxt.cps.GetAt(1), "", "", false),
            "SCPT_gain (inheriting)");
  CKxt::CCp inherited = d.kxt.cps.GetAt(1);
  inherited.declaredType = CAttribute<std::string>();
  EXPECT_EQ(d.generator->DescribeItemKinds(inherited, "<", ">", false), "<inherited type>");
}

TEST(ValueFileTypes, HoldEachPropertyInItsFileWithTheDirectoryOfItsMethod) {
  Device d("cp_dmf", 2);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteValueFileTypes(d.generator->deviceHeader, true));
  EXPECT_TRUE(d.generator->hasWriteableFile);
  EXPECT_TRUE(d.generator->hasReadOnlyFile);
  EXPECT_EQ(Starting(d.generator->deviceHeader, "    "),
            (std::vector<std::string>{
                "    SCPT_delay minDelta_0;     /* sd_string(\"0,,0\\x80,17,2;\") */",
                "    SNVT_temp gain_1;          /* SCPT_gain (inheriting) */",
                "    UCPT_limits limits_2[2];   /* sd_string(\"&2,,0\\x80,1;\") */",
                "    SCPT_delay maxSend_3;"}));
  // A property without a value between two with values is zero, so the later one keeps its
  // member.
  EXPECT_EQ(d.generator->writeableInitializers, "\n    {0, 100u},\n    0,\n    {3u, 4u}");
  EXPECT_EQ(d.generator->readOnlyInitializers, "\n    {0, 5u}");
  EXPECT_TRUE(Holds(d.generator->deviceHeader,
                    "#define VYN_REGISTER_FILE(n,s,t,d)      VYN_REGISTER_DMF_FILE(s,t,d)"));
  EXPECT_TRUE(Holds(d.generator->deviceHeader, "    VynDmfFileDescription File[VYN_FILE_COUNT];"));

  Device ftp("cp_ftp", 2);
  ASSERT_EQ(ftp.access.GetAccessMethod(), CFileAccessPrefs::methodFtp);
  ftp.Attach();
  ASSERT_TRUE(ftp.generator->WriteValueFileTypes(ftp.generator->deviceHeader, false));
  EXPECT_TRUE(Holds(ftp.generator->deviceHeader,
                    "#define VYN_REGISTER_FILE(n,s,t,d)      VYN_REGISTER_FTP_FILE(n,s,t,d)"));
  EXPECT_TRUE(Holds(ftp.generator->deviceHeader, "typedef void* const VynFileData;"));
}

TEST(ValueFileTypes, InitializeEveryMemberAfterTheLastPropertyWithAValue) {
  // The device of cp_dmf without the value of its last writeable property.
  std::ifstream in(builder_test::DataPath("codegen/cp_dmf.kxt"));
  std::string text, line;
  while (std::getline(in, line))
    if (line.rfind("CPI 2 ", 0) != 0)
      text += line + "\n";
  Device d(2);
  d.Read(text);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteValueFileTypes(d.generator->deviceHeader, true));
  EXPECT_EQ(d.generator->writeableInitializers, "\n    {0, 100u},\n    0,\n    {0}");
}

TEST(ValueFiles, RegisterTheFilesWhereTheWindowHoldsThem) {
  Device d("cp_dmf", 2);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteValueFileTypes(d.generator->deviceHeader, true));
  ASSERT_TRUE(d.generator->WriteValueFiles(d.generator->deviceSource));
  EXPECT_EQ(Starting(d.generator->deviceSource, "        VYN_REGISTER_FILE"),
            (std::vector<std::string>{
                "        VYN_REGISTER_FILE(\"template\", sizeof(vynTemplateFile), "
                "VynTemplateFileType, VYN_DMF_WINDOW_START+sizeof(vynFileDirectory)),",
                "        VYN_REGISTER_FILE(\"rwValues\", sizeof(vynWriteableValueFile), "
                "VynValueFileType, VYN_DMF_WINDOW_START+sizeof(vynFileDirectory)+sizeof("
                "vynTemplateFile)),",
                "        VYN_REGISTER_FILE(\"roValues\", sizeof(vynReadOnlyValueFile), "
                "VynValueFileType, VYN_DMF_WINDOW_START+sizeof(vynFileDirectory)+sizeof("
                "vynTemplateFile)+sizeof(vynWriteableValueFile))"}));
  EXPECT_TRUE(Holds(d.generator->deviceSource,
                    "volatile VynWriteableValueFile vynWriteableValueFile = {\n    {0, 100u},\n"
                    "    0,\n    {3u, 4u}\n};"));

  // Without a writeable file the read-only file follows the template file directly, and no
  // line names a file that does not exist.
  Device ro("cp_ro", 2);
  ro.preferences.SetUseVerboseComments(true);
  ro.Attach();
  ASSERT_TRUE(ro.generator->WriteValueFileTypes(ro.generator->deviceHeader, true));
  ASSERT_TRUE(ro.generator->WriteValueFiles(ro.generator->deviceSource));
  EXPECT_FALSE(ro.generator->hasWriteableFile);
  EXPECT_FALSE(Holds(ro.generator->deviceHeader, "vynWriteableValueFile"));
  EXPECT_FALSE(Holds(ro.generator->deviceSource, "vynWriteableValueFile"));
  EXPECT_EQ(Starting(ro.generator->deviceSource, "        VYN_REGISTER_FILE").at(1),
            "        VYN_REGISTER_FILE(\"rwValues\", 0, VynValueFileType, 0),");
  EXPECT_EQ(Starting(ro.generator->deviceSource, "        VYN_REGISTER_FILE").at(2),
            "        VYN_REGISTER_FILE(\"roValues\", sizeof(vynReadOnlyValueFile), "
            "VynValueFileType, VYN_DMF_WINDOW_START+sizeof(vynFileDirectory)+sizeof("
            "vynTemplateFile))");
  EXPECT_TRUE(Holds(ro.generator->deviceSource, " *  Write-enabled configuration data"))
      << "the read-only file's comment explains files that network tools write";

  Device ftp("cp_ftp", 2);
  ftp.Attach();
  ASSERT_TRUE(ftp.generator->WriteValueFileTypes(ftp.generator->deviceHeader, false));
  ASSERT_TRUE(ftp.generator->WriteValueFiles(ftp.generator->deviceSource));
  EXPECT_EQ(Starting(ftp.generator->deviceSource, "        VYN_REGISTER_FILE"),
            (std::vector<std::string>{
                "        VYN_REGISTER_FILE(\"templateFile\", sizeof(vynTemplateFile), "
                "VynTemplateFileType, (void *)vynTemplateFile),",
                "        VYN_REGISTER_FILE(\"rwValues\", sizeof(vynWriteableValueFile), "
                "VynValueFileType, (void *)&vynWriteableValueFile),",
                "        VYN_REGISTER_FILE(\"roValues\", sizeof(vynReadOnlyValueFile), "
                "VynValueFileType, (void *)&vynReadOnlyValueFile)"}));
}

TEST(TemplateFile, WritesTheRecordsBytesAsOneLiteralThatMeansThemExactly) {
  const struct {
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {{'1', '.', '1', ';', '\n'}, {"    \"1.1;\" \\", "\"\\x0A\";"}},
      {{'a', ';', 'b', ';'}, {"    \"a;\" \\", "    \"b;\";"}},
      // A blank, a quote and a backslash are escaped; so is a hexadecimal digit after an
      // escape, and the second "?" of a pair.
      {{' ', 'B', '"', '\\', '?', '?', '='}, {"\"\\x20\\x42\\x22\\x5C?\\x3F=\";"}},
  };
  for (const auto& c : cases) {
    Device d(2);
    d.Read("");
    CXifFile::CFileRecord record;
    record.name.Set("template");
    record.index.Set(0);
    record.type.Set(2);
    for (uint8_t byte : c.bytes)
      record.bytes.AddTail(byte);
    d.xif.fileRecords.AddTail(record);
    ASSERT_TRUE(d.generator->WriteTemplateFile(d.generator->deviceSource));
    std::vector<std::string> lines = Lines(d.generator->deviceSource);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "\n/*\n *  CP template file\n */\nconst char vynTemplateFile[] = \\");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines);
  }

  Device none(2);
  none.Read("");
  EXPECT_FALSE(none.generator->WriteTemplateFile(none.generator->deviceSource));
  EXPECT_EQ(none.console.TakeProblems(),
            std::vector<std::string>{
                "Error: One or more configuration parameters are in use but no template file "
                "record has been found in the XIF file. The file directory structure can "
                "therefore not be constructed. [WZF#35]"});
}

TEST(SiData, WritesTheBytesEightToARow) {
  Device d("model_a", 1);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteSiData(d.generator->deviceSource));
  EXPECT_EQ(Device::Text(d.generator->deviceSource),
            "\n/*\n *  Self-identification data\n *  DO NOT EDIT\n */\n"
            "static const VynByte siData[] =\n{\n"
            "    0x00, 0x09, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, \n"
            "    0x00\n"
            "};\n");
}

TEST(AppInitData, HoldsSignatureProgramIdParametersAndEachVariablesConfiguration) {
  Device d("all_kinds", 1);
  d.Attach();
  ASSERT_TRUE(d.generator->WriteAppInitData(d.generator->deviceSource));
  EXPECT_EQ(Lines(d.generator->deviceSource),
            (std::vector<std::string>{
                "\n/*\n *  Application initialization data\n *  DO NOT EDIT\n */\n"
                "static const VynByte appInitData[] =\n{",
                "    /* 16-bit application signature: */",
                "    VYN_APP_SIGNATURE/256u, VYN_APP_SIGNATURE%256u,", "    /* program Id: */",
                "    0x9F, 0xFF, 0xFF, 0x05, 0x00, 0x0A, 0x04, 0x02, ",
                "    /* communication parameters: */",
                "    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, ",
                "    0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, ", "    /* preferences */",
                "    VYN_EXPLICIT_ADDRESSING | VYN_SERVICE_PIN_TIMER,",
                "    /* number of static network variables: */", "    0x07, ",
                "    /* one configuration byte per network variable: */",
                // Priority 0x80, output 0x40, the service type in bits 5 and 4, authenticated 0x08.
                "    0x00, 0xC0, 0xC0, 0xC0, 0x28, 0x90, 0x40", "};"}));
}

TEST(AppInitData, FailsOnAMalformedProgramIdOrParameterList) {
  Device d("model_a", 1);
  d.xif.programId.Set("8F:FF:FF");
  d.Attach();
  EXPECT_THROW(d.generator->WriteAppInitData(d.generator->deviceSource), CKawException);
  d.xif.programId.Set("8F:FF:FF:05:00:0A:04:01");
  d.generator->SetCommParameters(ByteList());
  EXPECT_THROW(d.generator->WriteAppInitData(d.generator->deviceSource), CKawException);
  EXPECT_TRUE(d.generator->deviceSource.IsEmpty()) << "nothing is written before they are read";
}

} // namespace
