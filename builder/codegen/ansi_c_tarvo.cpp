// The device files of a Tarvo device, which configure the host stack and connect the
// application to it, and the direct-memory-file support that both frameworks share.
#include "builder/codegen/ansi_c.h"
#include "builder/codegen/c_text.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "platform/strings.h"

namespace {

// These two models are the only ones WriteControlData accepts; with another number it returns
// false and generation stops. WriteTarvoLiterals tests the same constants to choose
// VYN_TRANSCEIVER, so a new model needs a branch in both methods.
constexpr int kTransceiver7708 = 7708, kTransceiver7900 = 7900;

/// The stack's transceiver types of the 7708 by clock code.
struct ClockTransceiver {
  // Compared for equality with the clock code in the preferences.
  int clockCode;
  const char* type;
};
// A clock code without a row here leaves VYN_TRANSCEIVER at TarvoTransceiverTypeDefault.
constexpr ClockTransceiver k7708Types[] = {
    {4, "TarvoTransceiverType5MHz"},
    {5, "TarvoTransceiverType10MHz"},
    {6, "TarvoTransceiverType20MHz"},
    {7, "TarvoTransceiverType40MHz"},
};

/// The communication parameters of a 7900 at clock code 5, by clock multiplier.
struct MultiplierParameters {
  // Matched as text, not as a number, so each accepted spelling needs a row of its own.
  const char* multiplier;
  const char* first;
  const char* second;
};
// Shared by the rows for 1, 2, 4 and 8. It holds the closing brace of the initializer that the
// row's first line opens, so the two strings are only valid C when written together and in that
// order.
constexpr const char* k7900SecondLine =
    "          0x04, 0x00, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00 }";
// The strings go into the generated source as they stand. "1/2" and "0.5" are two spellings of one
// setting and must keep identical bytes. A multiplier without a row makes WriteControlData fail.
constexpr MultiplierParameters k7900Parameters[] = {
    {"1/2", "        { 0x25, 0x2E, 0x08, 0x05, 0x0C, 0x0E, 0x0F, 0x00,",
     "          0x04, 0x00, 0xA4, 0x00, 0x00, 0x00, 0x00, 0x00 }"},
    {"0.5", "        { 0x25, 0x2E, 0x08, 0x05, 0x0C, 0x0E, 0x0F, 0x00,",
     "          0x04, 0x00, 0xA4, 0x00, 0x00, 0x00, 0x00, 0x00 }"},
    {"1", "        { 0x2E, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,", k7900SecondLine},
    {"2", "        { 0x37, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,", k7900SecondLine},
    {"4", "        { 0x38, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,", k7900SecondLine},
    {"8", "        { 0x41, 0x2E, 0x16, 0x09, 0x1A, 0x2B, 0x2C, 0x00,", k7900SecondLine},
};
/// The transceiver's own parameters: the stack computes them.
constexpr const char* kOwnParameters = "        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }";

// The format both pads and cuts the name at 30 characters, so the values line up but a longer name
// would silently lose its end. VYN_BUFFER_XCVR_PRIO_OUT_COUNT has exactly 30 and just fits.
std::string LiteralA(const char* name, unsigned value) {
  return plat::Format("#define %-30.30s %u", name, value);
}
// Writes the value without quotes, so it must already be a valid C token, such as an enumerator's
// name.
std::string LiteralB(const char* name, const std::string& value) {
  return plat::Format("#define %-30.30s %s", name, value.c_str());
}
// Adds the surrounding quotes itself; the text passes through CLiteralText first because the
// result has to stay one C string literal.
std::string LiteralC(const char* name, const std::string& text) {
  return plat::Format("#define %-30.30s \"%s\"", name, CLiteralText(text).c_str());
}
// Makes the signed preference and count fields fit the %u formats. A negative value is not caught
// but wraps to a large number: with 32-bit integers, -1 becomes 4294967295.
unsigned U(int value) {
  return static_cast<unsigned>(value);
}

} // namespace

// The writers only append to lists in memory, and a failing one stops the chain of tests, so
// WriteGeneratedFiles is reached only when everything before it has succeeded. After a failure the
// lists may be partly filled.
bool AnsiC::GenerateTarvo() {
  const bool dmf = UsesDirectMemoryFiles();
  StringList& h = deviceHeader;
  StringList& c = deviceSource;
  // ScanConfigProperties comes first because WriteDmfSupport relies on the flags it sets. The
  // variables' types go before the properties' types: EmitType remembers what it has written, so a
  // type used by both is defined once, in typeHeader, and the device header includes VynNvTypes.h
  // ahead of VynCpTypes.h to match.
  if (!ScanConfigProperties() || !WriteNvTypes(typeHeader) || !WriteCpTypes(propertyHeader))
    return false;
  // stddef.h supplies the NULL and size_t that the generated functions use.
  for (const char* line : {"#include <stddef.h>", "#include \"VynPlatform.h\"",
                           "#include \"VynNvTypes.h\"", "#include \"VynCpTypes.h\""})
    h.AddTail(line);
  h.AddTail("#include \"" + GetApiHeaderName() + "\"");
  if (!WriteIndexEnums(h) || !WriteTarvoLiterals(h) || !WriteTarvoNvTableType(h) ||
      !WriteMtTableType(h) || !WriteTarvoPrototypes(h) || !WriteNvDeclarations(h) ||
      !WriteValueFileTypes(h, dmf))
    return false;
  // Needed for the memcpy calls that WriteSerializers generates.
  c.AddTail("#include <string.h>");
  c.AddTail("#include \"" + GetDeviceHeaderName() + "\"");
  // The order here is the order of definitions in the C source, where a name must be defined
  // before it is used. The value files precede the window table that takes their addresses,
  // interfaceData and controlData precede VynInit, and the tables precede the functions that
  // return or walk them. WriteDmfSupport still adds to the header at this point, which works
  // because no file has been written yet.
  if (!WriteNvDefinitions(c) || !WriteValueFiles(c) || !WriteDmfSupport(h, c) ||
      !WriteInterfaceData(c) || !WriteControlData(c) || !WriteTarvoNvTable(c) || !WriteMtTable(c) ||
      !WriteTarvoAccessFunctions(c) || !WriteInitExit(c) || !WriteSegmentSize(c) ||
      !WriteSerializers(c))
    return false;
  return WriteGeneratedFiles();
}

// One property of a kind is enough to set that kind's flag, and flags are only ever raised here,
// not cleared. With no properties both keep the value they had.
bool AnsiC::ScanConfigProperties() {
  for (const CKxt::CCp& cp : typeInfo->cps)
    (cp.readOnly.Get() ? hasReadOnlyFile : hasWriteableFile) = true;
  return true;
}

// WriteInterfaceData, WriteControlData and WriteInitExit refer to many of these macros by name, so
// renaming one here means renaming it there too. Every macro is written whatever the preferences
// hold, with a zero or a default where a feature is absent, so the generated code can rely on its
// being defined.
bool AnsiC::WriteTarvoLiterals(StringList& lines) {
  const TarvoStackConfig& config = preferences->GetTarvoConfig();
  const KxtStatistics& stats = *typeInfo->GetStatistics();
  const int clockCode = preferences->GetClockCode();

  // In verbose mode the template's text lands inside this open C comment, so it must not close the
  // comment itself.
  lines.AddTail("/*");
  lines.AddTail(" * Global parameters and preferences");
  if (Verbose())
    lines.AddTail(Template(tplTarvoLiterals));
  lines.AddTail(" */");

  // Stays in force for a model that is neither of the two below, and for a 7708 whose clock code
  // has no row. A 7708 at clock code 5 gets TarvoTransceiverType10MHz.
  std::string transceiver = "TarvoTransceiverTypeDefault";
  if (config.transceiver == kTransceiver7708) {
    for (const ClockTransceiver& entry : k7708Types)
      if (entry.clockCode == clockCode)
        transceiver = entry.type;
  } else if (config.transceiver == kTransceiver7900) {
    // The parameter bytes that go with the custom type are chosen separately, in WriteControlData.
    transceiver = "TarvoTransceiverTypeCustom";
  }
  lines.AddTail(LiteralB("VYN_TRANSCEIVER", transceiver));
  const bool event = preferences->GetServicePinHeldNotification();
  lines.AddTail(plat::Format("#define %-30.30s %u   /* (event %s) */", "VYN_SERVICE_PIN_EVENT",
                             event ? 1u : 0u, event ? "enabled" : "disabled"));
  // The preference is already in seconds, so the same number serves as value and as remark.
  const unsigned delay = U(preferences->GetServicePinNotificationDelay());
  lines.AddTail(plat::Format("#define %-30.30s %u   /* %u seconds */", "VYN_SERVICE_PIN_TIMER",
                             delay, delay));
  lines.AddTail(LiteralA("VYN_DOMAIN_COUNT", U(config.domains)));
  lines.AddTail(LiteralA("VYN_ADDRESS_COUNT", U(config.addresses)));
  lines.AddTail(LiteralA("VYN_ALIAS_COUNT", U(config.aliases)));
  lines.AddTail(LiteralA("VYN_RCV_TRANSACTIONS", U(config.receiveTransactions)));
  lines.AddTail(LiteralA("VYN_TX_TRANSACTIONS", U(config.transmitTransactions)));
  // The milliseconds after the point take three digits, so that 50 ms read 0.050 seconds.
  const unsigned ttl = U(config.transmitTtl);
  lines.AddTail(plat::Format("#define %-30.30s %u   /* %u.%03u seconds */",
                             "VYN_TX_TRANSACTION_TTL", ttl, ttl / 1000, ttl % 1000));
  lines.AddTail(LiteralA("VYN_STATIC_NV_COUNT", U(stats.nvCount)));
  lines.AddTail(LiteralA("VYN_BINDABLE_MT_COUNT", U(stats.bindableMts)));
  lines.AddTail(LiteralA("VYN_DYNAMIC_NV_COUNT", U(config.dynamicNvs)));
  lines.AddTail(LiteralA("VYN_FB_COUNT", U(stats.fbCount)));
  // Without dynamic variables the average is written as 0, even if the preferences still hold a
  // size.
  lines.AddTail(LiteralA("VYN_AVG_DYN_NV_SD_LENGTH",
                         config.dynamicNvs > 0 ? U(config.averageDynamicSdSize) : 0u));
  // fileAccess may be null; the window then has start 0 and size 0.
  const unsigned windowStart = fileAccess ? fileAccess->GetWindowStart() : 0;
  const unsigned windowSize = fileAccess ? fileAccess->GetWindowSize() : 0;
  lines.AddTail(plat::Format("#define %-30.30s 0x%04X", "VYN_DMF_WINDOW_START", windowStart));
  lines.AddTail(LiteralA("VYN_DMF_WINDOW_SIZE", windowSize));
  lines.AddTail(LiteralA("VYN_DMF_ENABLED", UsesDirectMemoryFiles() ? 1u : 0u));
  // The two calls are separate statements because C++ leaves the evaluation order of function
  // arguments open, and the first number must become the high half. 0x12AB followed by 0x0034
  // gives 0x12AB0034ul. Each must fit in 16 bits, since %04X pads but does not cut.
  const unsigned high = signatures->Next();
  const unsigned low = signatures->Next();
  lines.AddTail(plat::Format("#define %-30.30s 0x%04X%04Xul", "VYN_APP_SIGNATURE", high, low));
  lines.AddTail(LiteralA("VYN_NVD_FLUSH_TIMEOUT", U(config.nvdFlushTimeout)));
  // Of these three macros at most one is 1: model 2 sets the first, 1 the second and 0 the third.
  // Any other model number leaves all three at 0.
  lines.AddTail(LiteralA("VYN_NVD_MODEL_USER_DEFINED", config.nvdModel == 2 ? 1u : 0u));
  lines.AddTail(LiteralA("VYN_NVD_MODEL_FLASH_DIRECT", config.nvdModel == 1 ? 1u : 0u));
  lines.AddTail(LiteralA("VYN_NVD_MODEL_FILE_SYSTEM", config.nvdModel == 0 ? 1u : 0u));
  lines.AddTail(LiteralC("VYN_NVD_ROOT_NAME", config.nvdRoot));
  // The self-documentation is decoded from its interface-file form first and only then made into a
  // C literal; the other order would encode the wrong text.
  lines.AddTail(LiteralC("VYN_NODE_SD_STRING", DecodeInterfaceText(interfaceModel->selfDoc.Get())));
  // Unlike the template at the top, this one is added outside any comment, so its text has to be
  // valid C by itself.
  if (Verbose())
    lines.AddTail(Template(tplTarvoInformativeLiterals));
  lines.AddTail(LiteralC("VYN_PROGRAM_ID", preferences->GetProgramID()));
  lines.AddTail(LiteralC("VYN_MODEL_FILE", preferences->GetModelFile()));
  // The multiplication is done in unsigned long long so that a large requirement does not
  // overflow, and the division drops the fraction. 300 bytes in a window of 400 give 75%, and 600
  // give 150%, as the figure is not capped. A window of size 0 is reported as 100% to avoid
  // dividing by zero.
  const unsigned required = fileAccess ? fileAccess->GetRequiredSpace() : 0;
  const unsigned percent =
      windowSize == 0 ? 100u : static_cast<unsigned>(required * 100ull / windowSize);
  lines.AddTail(plat::Format("#define %-30.30s %u   /* (%u%%) */", "VYN_DMF_WINDOW_USAGE", required,
                             percent));
  if (Verbose())
    lines.AddTail(Template(tplTarvoBufferLiterals));
  lines.AddTail(LiteralA("VYN_BUFFER_APP_PRIO_OUT_COUNT", U(config.aop)));
  lines.AddTail(LiteralA("VYN_BUFFER_APP_OUT_COUNT", U(config.ao)));
  lines.AddTail(LiteralA("VYN_BUFFER_APP_IN_COUNT", U(config.ai)));
  lines.AddTail(LiteralA("VYN_BUFFER_LINK_LAYER_COUNT", U(config.ll)));
  lines.AddTail(LiteralA("VYN_BUFFER_XCVR_IN_SIZE", U(config.nis)));
  lines.AddTail(LiteralA("VYN_BUFFER_XCVR_OUT_SIZE", U(config.nos)));
  lines.AddTail(LiteralA("VYN_BUFFER_XCVR_PRIO_OUT_COUNT", U(config.nop)));
  lines.AddTail(LiteralA("VYN_BUFFER_XCVR_OUT_COUNT", U(config.no)));
  lines.AddTail(LiteralA("VYN_BUFFER_XCVR_IN_COUNT", U(config.ni)));
  lines.AddTail("");
  return true;
}

// The two prototypes must agree with the definitions that WriteTarvoAccessFunctions puts into the
// source, or the generated code will not compile.
bool AnsiC::WriteTarvoPrototypes(StringList& lines) {
  lines.AddTail("\n/*\n * Prototypes for access functions:");
  if (Verbose()) {
    lines.AddTail(" * The functions are defined in " + GetDeviceSourceName() +
                  ". You may use these functions");
    lines.AddTail(" * to access fundamental resources from your callback or event handler");
    lines.AddTail(" * implementations.");
  }
  lines.AddTail(" */");
  // A qualifier on a function's result is ignored, and C compilers warn of it.
  lines.AddTail("extern const WzfNvDefinition* VynGetNvTable(void);");
  lines.AddTail("extern const VynMtDescription* VynGetMtTable(void);");
  lines.AddTail("");
  return true;
}

// The array parameter is really a pointer, so the caller must provide room for eight bytes.
void AnsiC::GetPreferenceProgramId(uint8_t programId[8]) const {
  ParseProgramId(preferences->GetProgramID(), ":.,-", programId);
}

// The generated initializer is positional: its entries must stay in the order of the members of
// VynStackInterfaceData, because the C compiler would accept swapped numbers without complaint.
bool AnsiC::WriteInterfaceData(StringList& lines) {
  // The bytes are read as numbers and written back as such, so that whatever the program-ID
  // text holds it cannot become C of its own.
  uint8_t programId[8];
  GetPreferenceProgramId(programId);
  std::string bytes;
  // The separator goes in front of each byte but the first, so no comma trails. Bytes 0x9F and
  // 0x01 become "0x9Fu, 0x01u".
  for (int i = 0; i < 8; ++i)
    bytes += plat::Format(i ? ", 0x%02Xu" : "0x%02Xu", programId[i]);
  for (const char* line : {"static const VynStackInterfaceData interfaceData = {",
                           "    VYN_STACK_INTERFACE_CURRENT_VERSION,", "    VYN_APP_SIGNATURE,"})
    lines.AddTail(line);
  lines.AddTail("    {" + bytes + "},");
  // The second entry is the total of static and dynamic variables, left as a sum for the C
  // compiler to work out.
  for (const char* line :
       {"    VYN_STATIC_NV_COUNT,", "    VYN_STATIC_NV_COUNT+VYN_DYNAMIC_NV_COUNT,",
        "    VYN_DOMAIN_COUNT,", "    VYN_ADDRESS_COUNT,", "    VYN_ALIAS_COUNT,",
        "    VYN_BINDABLE_MT_COUNT,", "    VYN_NODE_SD_STRING,", "    VYN_AVG_DYN_NV_SD_LENGTH",
        "};\n"})
    lines.AddTail(line);
  return true;
}

// Chooses the parameter bytes before adding any line, so a refusal leaves the list untouched. The
// rest is a positional initializer of macros from the device header, and its order must follow
// VynControlData.
bool AnsiC::WriteControlData(StringList& lines) {
  const int transceiver = preferences->GetTarvoConfig().transceiver;
  // A null first means that no parameters have been found yet. A null second means that first is
  // already a complete initializer, as kOwnParameters is.
  const char* first = nullptr;
  const char* second = nullptr;
  if (transceiver == kTransceiver7708) {
    first = kOwnParameters;
  } else if (transceiver == kTransceiver7900) {
    // The multiplier matters at this clock code only. At code 5 with multiplier "2", the bytes
    // start with 0x37 and k7900SecondLine ends them.
    if (preferences->GetClockCode() == 5) {
      const std::string multiplier = preferences->GetClockMultiplier();
      // The loop runs on after a match, which changes nothing as long as no multiplier appears
      // twice in the table.
      for (const MultiplierParameters& entry : k7900Parameters)
        if (multiplier == entry.multiplier) {
          first = entry.first;
          second = entry.second;
        }
      // An unlisted multiplier is refused rather than replaced by some other row's bytes.
      if (!first)
        return false;
    } else {
      // Parameters are known for clock code 5 only; at another clock the stack takes the
      // transceiver's own, as it does for the 7708.
      first = kOwnParameters;
    }
  } else {
    // There are no parameters for other models, so generation stops here although
    // WriteTarvoLiterals has already written its default type.
    return false;
  }
  for (const char* line :
       {"static const VynControlData controlData = {", "    VYN_CONTROL_DATA_CURRENT_VERSION,",
        "    VYN_SERVICE_PIN_TIMER,", "    VYN_NVD_FLUSH_TIMEOUT,",
        "    {   /* communication parameters: */", "        VYN_TRANSCEIVER,"})
    lines.AddTail(line);
  lines.AddTail(first);
  if (second)
    lines.AddTail(second);
  for (const char* line : {"    },",
                           "    {",
                           "        {   /* application buffers: */",
                           "            VYN_BUFFER_APP_PRIO_OUT_COUNT,",
                           "            VYN_BUFFER_APP_OUT_COUNT,",
                           "            VYN_BUFFER_APP_IN_COUNT",
                           "        },",
                           "        {   /* link-layer buffers: */",
                           "            VYN_BUFFER_LINK_LAYER_COUNT",
                           "        },",
                           "        {   /* transceiver buffers: */",
                           "            VYN_BUFFER_XCVR_IN_SIZE,",
                           "            VYN_BUFFER_XCVR_OUT_SIZE,",
                           "            VYN_BUFFER_XCVR_PRIO_OUT_COUNT,",
                           "            VYN_BUFFER_XCVR_OUT_COUNT,",
                           "            VYN_BUFFER_XCVR_IN_COUNT",
                           "        },",
                           "    },",
                           "    VYN_RCV_TRANSACTIONS,",
                           "    VYN_TX_TRANSACTIONS,",
                           "    VYN_TX_TRANSACTION_TTL",
                           "};\n"})
    lines.AddTail(line);
  return true;
}

// Each table is named only when the device has entries for it; otherwise the function returns
// NULL, and its callers have to expect that.
bool AnsiC::WriteTarvoAccessFunctions(StringList& lines) {
  const KxtStatistics& stats = *typeInfo->GetStatistics();
  for (const char* line : {"/*", " * Function: VynGetNvTable",
                           " * Returns the base address of the (static) network variable table",
                           " */", "const WzfNvDefinition* VynGetNvTable(void)", "{"})
    lines.AddTail(line);
  lines.AddTail(stats.nvCount ? "    return nvTable;" : "    return NULL;");
  lines.AddTail("}");
  lines.AddTail("");
  for (const char* line :
       {"/*", " * Function: VynGetMtTable", " * Returns the base address of the message tag table",
        " */", "const VynMtDescription* VynGetMtTable(void)", "{"})
    lines.AddTail(line);
  // The test is on mtCount, not on the bindableMts count behind VYN_BINDABLE_MT_COUNT, so the
  // table can be returned while that macro is 0.
  lines.AddTail(stats.mtCount ? "    return mtTable;" : "    return NULL;");
  lines.AddTail("}");
  lines.AddTail("");
  return true;
}

// The templates hold the bodies of VynInit and VynExit, and the names filled in must match the
// objects defined earlier in the source: interfaceData from WriteInterfaceData and controlData
// from WriteControlData.
bool AnsiC::WriteInitExit(StringList& lines) {
  const bool verbose = Verbose();
  // An empty string removes the $Verbose$ placeholder when comments are not wanted.
  const std::string initComment = verbose ? Template(tplVynInitComment) : "";
  lines.AddTail(Template(tplTarvoVynInit, {{"$TableType$", "WzfNvDefinition"},
                                           {"$Table$", "nvTable"},
                                           {"$VynInit$", "VynInit"},
                                           {"$Verbose$", initComment},
                                           {"$interfaceData$", "interfaceData"},
                                           {"$controlData$", "controlData"},
                                           {"$DmfEnabled$", "VYN_DMF_ENABLED"}}));
  lines.AddTail("");
  // This comment is a template too and is filled in first, then passed as a value into the outer
  // one.
  const std::string exitComment =
      verbose ? Template(tplVynExitComment, {{"$VynInit$", "VynInit"}}) : "";
  lines.AddTail(Template(tplTarvoVynExit, {{"$Name$", "VynExit"}, {"$Verbose$", exitComment}}));
  lines.AddTail("");
  return true;
}

// The size must count the same blocks that the generated serialize function copies, under the same
// preprocessor condition. If the two disagree, the segment is too small and serialize reports
// VynApiNvdFailure, or it has unused room.
bool AnsiC::WriteSegmentSize(StringList& lines) {
  const KxtStatistics& stats = *typeInfo->GetStatistics();
  // p counts all properties and r the read-only ones among them, so r == p means that there is no
  // writeable value file to name.
  const int r = stats.readOnlyCps, p = stats.cpCount;
  lines.AddTail("/*");
  lines.AddTail(" * Callback: VynNvdGetApplicationSegmentSize");
  lines.AddTail(" * Returns the size of all persistent application data.");
  if (Verbose())
    lines.AddTail(Template(tplSegmentSizeComment,
                           {{"$GetSize$", "VynNvdGetApplicationSegmentSize"},
                            {"$Serialize$", "VynNvdSerializeSegment"},
                            {"$Deserialize$", "VynNvdDeserializeSegment"},
                            {"$RoFileIsWriteable$", "VYN_READONLY_FILE_IS_WRITEABLE"}}));
  lines.AddTail(" */");
  lines.AddTail("unsigned VynNvdGetApplicationSegmentSize(void)");
  lines.AddTail("{");
  // Whether the read-only file is persistent is settled when the device code is compiled, so both
  // answers are generated. With r = 2 and p = 5, the first branch adds both files and the second
  // only the writeable one; with r = p = 2, the second is left with the variables alone.
  if (r > 0) {
    lines.AddTail("#if VYN_READONLY_FILE_IS_WRITEABLE");
    lines.AddTail(r == p
                      ? "        return (unsigned)(sizeof(vynReadOnlyValueFile)+nonVolatileNvData);"
                      : "        return (unsigned)(sizeof(vynWriteableValueFile)+"
                        "sizeof(vynReadOnlyValueFile)+nonVolatileNvData);");
    lines.AddTail("#else");
    lines.AddTail(
        r == p ? "        return (unsigned)nonVolatileNvData;"
               : "        return (unsigned)(sizeof(vynWriteableValueFile)+nonVolatileNvData);");
    lines.AddTail("#endif /* VYN_READONLY_FILE_IS_WRITEABLE */");
  } else {
    // Without read-only properties no condition is needed, and p == 0 means no value file at all.
    lines.AddTail(p == 0
                      ? "    return (unsigned)nonVolatileNvData;"
                      : "    return (unsigned)(sizeof(vynWriteableValueFile)+nonVolatileNvData);");
  }
  lines.AddTail("}");
  lines.AddTail("");
  return true;
}

// One generated function copies in both directions, so saving and restoring cannot differ in
// layout. The segment holds the writeable file, then the read-only file, then the persistent
// variables. Changing that order would make segments stored earlier restore into the wrong places.
bool AnsiC::WriteSerializers(StringList& lines) {
  const KxtStatistics& stats = *typeInfo->GetStatistics();
  // Follows from the same counts as in WriteSegmentSize: some property is not read-only.
  const bool writeable = stats.cpCount != stats.readOnlyCps;
  const bool readOnly = stats.readOnlyCps > 0;
  const bool nvs = stats.nvCount > 0;
  const bool anyBlock = writeable || readOnly || nvs;

  for (const char* line : {"/*", " * Function: serialize",
                           " * This is an internal function, used by the <VynNvdSerializeSegment>",
                           " * and <VynNvdDeserializeSegment> callback functions.", " */"})
    lines.AddTail(line);
  lines.AddTail("static VynApiError serialize(const VynBool toNvMemory, void* const pData, "
                "const size_t size)");
  lines.AddTail("{");
  lines.AddTail("    VynApiError result = VynApiNoError;");
  // These locals are declared only if the loop over nvTable is generated, since a device without
  // variables has no use for them.
  if (nvs) {
    lines.AddTail("    const WzfNvDefinition* pNv = nvTable;");
    lines.AddTail(
        "    const unsigned definitions = (unsigned)(sizeof(nvTable)/sizeof(nvTable[0]));");
    lines.AddTail("    unsigned index;");
  }
  if (anyBlock) {
    lines.AddTail("    size_t offset = 0;");
    lines.AddTail("    VynByte* const pNvd = (VynByte*)pData;");
  } else {
    // With nothing to copy, the casts keep C compilers from warning about unused parameters, and
    // the function just returns VynApiNoError.
    lines.AddTail("    (void)toNvMemory;");
    lines.AddTail("    (void)pData;");
    lines.AddTail("    (void)size;");
  }
  lines.AddTail("");
  // Each block keeps within the caller's size, so that a segment smaller than the device's
  // data is refused rather than overrun.
  auto fileBlock = [&](const char* file) {
    // Once a block has failed, the later ones are skipped. With size 10, a writeable file of 6
    // bytes is copied, then a read-only file of 8 fails because 6 + 8 = 14 exceeds 10. The first
    // file stays copied, so a failure can leave the target partly changed.
    lines.AddTail("    if (result == VynApiNoError) {");
    lines.AddTail(plat::Format("        if (offset + sizeof(%s) > size)", file));
    lines.AddTail("            result = VynApiNvdFailure;");
    lines.AddTail("        else if (toNvMemory)");
    lines.AddTail(
        plat::Format("            memcpy(pNvd+offset, (const void*)&%s, sizeof(%s));", file, file));
    lines.AddTail("        else");
    lines.AddTail(
        plat::Format("            memcpy((void*)&%s, pNvd+offset, sizeof(%s));", file, file));
    // The offset moves on even after a failure, but nothing uses it then, as each later block
    // tests result first.
    lines.AddTail(plat::Format("        offset += sizeof(%s);", file));
    lines.AddTail("    }");
  };
  if (writeable)
    fileBlock("vynWriteableValueFile");
  if (readOnly) {
    // The same condition as in the size callback, so that both count the read-only file or neither
    // does.
    lines.AddTail("#if VYN_READONLY_FILE_IS_WRITEABLE");
    fileBlock("vynReadOnlyValueFile");
    lines.AddTail("#endif /* VYN_READONLY_FILE_IS_WRITEABLE */\n");
  }
  if (nvs) {
    // index and pNv advance together, because the value is fetched by index and its attributes and
    // size through pNv. A variable without the persistent mask takes no room in the segment. A
    // NULL value address counts as a failure, and the casts drop volatile because memcpy does not
    // take such pointers.
    for (const char* line :
         {"    for (index = 0; result == VynApiNoError && index < definitions; ++index, ++pNv) {",
          "        if (pNv->Attributes & WZF_NVDESC_PERSISTENT_MASK) {",
          "            const size_t length = pNv->Definition.DeclaredSize;",
          "            volatile void* const pValue = VynGetNvValue(index);",
          "            if (pValue == NULL || offset + length > size)",
          "                result = VynApiNvdFailure;", "            else if (toNvMemory)",
          "                memcpy(pNvd+offset, (const void*)pValue, length);", "            else",
          "                memcpy((void*)pValue, pNvd+offset, length);",
          "            offset += length;", "        }", "    }"})
      lines.AddTail(line);
  }
  // Deserializing casts away the const of pData only to fit the shared parameter; with FALSE,
  // serialize reads from the segment and does not write to it.
  for (const char* line :
       {"    return result;",
        "}",
        "",
        "/*",
        " * Callback: VynNvdSerializeSegment",
        " * Copies the persistent application data into the segment at pData, of size bytes.",
        " */",
        "VynApiError VynNvdSerializeSegment(void* pData, size_t size)",
        "{",
        "    return serialize((VynBool)TRUE, pData, size);",
        "}",
        "",
        "/*",
        " * Callback: VynNvdDeserializeSegment",
        " * Copies the persistent application data back from the segment at pData.",
        " */",
        "VynApiError VynNvdDeserializeSegment(const void* pData, size_t size)",
        "{",
        "    return serialize((VynBool)FALSE, (void*)pData, size);",
        "}",
        ""})
    lines.AddTail(line);
  return true;
}

// Adds declarations to the header and the window's table and translation code to the source. It
// must run after WriteValueFiles, since the rows take the addresses and sizes of the value files.
bool AnsiC::WriteDmfSupport(StringList& header, StringList& source) {
  // A device without direct memory files, or without any property, needs no window. That is a
  // success with nothing written, not an error.
  if (!UsesDirectMemoryFiles() || !(hasWriteableFile || hasReadOnlyFile))
    return true;
  header.AddTail("");
  header.AddTail(Template(tplMemoryDriver));
  header.AddTail(Template(tplWindowSegment));
  // The directory and the template file are always present, so they come first and without a
  // trailing comma. Each optional row brings its own leading comma, which keeps the list valid
  // with either value file, or both.
  std::string rows = "    {(VynBool)FALSE, VynMemoryDriverStandard, (void*)&vynFileDirectory, "
                     "sizeof(VynFileDirectory)},\n"
                     "    {(VynBool)FALSE, VynMemoryDriverStandard, (void*)vynTemplateFile, "
                     "sizeof(vynTemplateFile)}";
  // Only this row has the flag TRUE; the read-only file keeps FALSE, whatever
  // VYN_READONLY_FILE_IS_WRITEABLE says.
  if (hasWriteableFile)
    rows += ",\n    {(VynBool)TRUE,  VynMemoryDriverStandard, (void*)&vynWriteableValueFile, "
            "sizeof(vynWriteableValueFile)}";
  if (hasReadOnlyFile)
    rows += ",\n    {(VynBool)FALSE, VynMemoryDriverStandard, (void*)&vynReadOnlyValueFile, "
            "sizeof(vynReadOnlyValueFile)}";
  source.AddTail("");
  source.AddTail(Template(tplWindowLayoutTable, {{"$Body$", rows}}));
  source.AddTail(Template(tplWindowTranslation));
  return true;
}
