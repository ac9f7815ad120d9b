// The device files of a Brevik device: the buffer sizes, feature switches and program ID that
// the framework's API works with, and the functions through which it reaches the device's
// tables and data.
#include "builder/codegen/ansi_c.h"
#include "builder/codegen/c_text.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "platform/strings.h"

namespace {
// Cells of the interface model's first row with the application buffers' size codes.
constexpr int kAppOutputSizeCell = 13, kAppInputSizeCell = 14;
} // namespace

bool AnsiC::GenerateBrevik() {
  StringList& h = deviceHeader;
  StringList& c = deviceSource;
  for (const char* line : {"#include <stddef.h>", "#include \"VynPlatform.h\"",
                           "#include \"VynNvTypes.h\"", "#include \"VynCpTypes.h\""})
    h.AddTail(line);
  c.AddTail("#include <string.h>");
  c.AddTail("#include \"" + GetDeviceHeaderName() + "\"");
  c.AddTail("#include \"" + GetApiHeaderName() + "\"");
  if (!WriteNvTypes(typeHeader) || !WriteCpTypes(propertyHeader) || !WriteIndexEnums(h) ||
      !WriteBrevikLiterals(h) || !WriteBrevikNvTableType(h) || !WriteMtTableType(h) ||
      !WriteBrevikPrototypes(h) || !WriteNvDeclarations(h) ||
      !WriteValueFileTypes(h, UsesDirectMemoryFiles()) || !WriteNvDefinitions(c) ||
      !WriteValueFiles(c) || !WriteSiData(c) || !WriteAppInitData(c) || !WriteBrevikNvTable(c) ||
      !WriteMtTable(c) || !WriteBrevikAccessFunctions(c) || !WriteDmfSupport(h, c))
    return false;
  return WriteGeneratedFiles();
}

bool AnsiC::WriteBrevikLiterals(StringList& lines) {
  const bool verbose = Verbose();
  const CXifFile::Row& row = interfaceModel->GetRow(1);
  lines.AddTail("\n/*\n *  Application Buffer Sizes");
  if (verbose) {
    lines.AddTail(" *  The sizes of the application's output and input buffers. They control");
    lines.AddTail(" *  how much memory the API allocates for messages and network-variable");
    lines.AddTail(" *  updates exchanged with the Micro Server. They are fixed by the Micro");
    lines.AddTail(" *  Server firmware; building with other sizes makes messages fail that");
    lines.AddTail(" *  the firmware accepts, or the firmware refuse what the API sends.");
  }
  lines.AddTail(" */\n");
  lines.AddTail(plat::Format("#define VYN_APP_OUTPUT_BUFSIZE %du",
                             DecodeBufferSize(row[kAppOutputSizeCell].Get())));
  lines.AddTail(plat::Format("#define VYN_APP_INPUT_BUFSIZE  %du",
                             DecodeBufferSize(row[kAppInputSizeCell].Get())));
  if (verbose)
    for (const char* line :
         {"/*",
          " * VYN_APX_ENABLED controls whether the API for interoperable self-installation (APX)",
          " * will be included with your application. This requires that you use a Micro Server",
          " * which includes support for APX.",
          " * Also note that enabling APX automatically enables support for explicit addressing,",
          " * overruling your preference in that matter. APX requires support for explicit "
          "addressing.",
          " */"})
      lines.AddTail(line);
  lines.AddTail(preferences->GetIncludeApx()
                    ? "#define VYN_APX_ENABLED   0x20   /* 0x20: APX API supported, 0x00 "
                      "otherwise. Also enables expl. addressing! */"
                    : "#define VYN_APX_ENABLED   0x00   /* 0x20: APX API supported, 0x00 "
                      "otherwise. Also enabled expl. addressing! */");
  lines.AddTail(
      plat::Format("#define VYN_APP_SIGNATURE %du", static_cast<int>(signatures->Next())));
  lines.AddTail(plat::Format("#define VYN_SERVICE_PIN_TIMER %du",
                             preferences->GetServicePinHeldNotification()
                                 ? preferences->GetServicePinNotificationDelay()
                                 : 0));
  if (verbose)
    for (const char* line :
         {"/*", " * VYN_EXPLICIT_ADDRESSING controls whether the API and Micro Server support",
          " * explicit addressing information. This must be enabled for use with APX.", " */"})
      lines.AddTail(line);
  lines.AddTail(plat::Format("#define VYN_EXPLICIT_ADDRESSING (0x%s|VYN_APX_ENABLED)    /* 0x20: "
                             "enable expl. addressing (zero to disable) */",
                             explicitAddressing ? "20" : "00"));
  lines.AddTail("\n/*  The program ID for this device. Do not edit */");
  lines.AddTail("#define STD_PROGRAM_ID \"" + CLiteralText(interfaceModel->programId.Get()) + "\"");
  lines.AddTail("\n/*  Include support for Query* functions: */");
  lines.AddTail(preferences->GetIncludeExtApi()
                    ? "#define VYN_NM_QUERY_FUNCTIONS 1      /* include Query... functions */"
                    : "#define VYN_NM_QUERY_FUNCTIONS 0      /* exclude Query... functions */");
  lines.AddTail("\n/*  Include support for Update* functions: */");
  lines.AddTail(preferences->GetIncludeUpdateApi()
                    ? "#define VYN_NM_UPDATE_FUNCTIONS 1     /* include Update... functions */"
                    : "#define VYN_NM_UPDATE_FUNCTIONS 0     /* exclude Update... functions */");
  lines.AddTail("\n/*   Include support for application messaging: */");
  lines.AddTail(
      preferences->GetWantApplicationMessages()
          ? "#define VYN_APPLICATION_MESSAGES  1    /* application messages are enabled */"
          : "#define VYN_APPLICATION_MESSAGES  0    /* application messages are disabled */");
  lines.AddTail(
      preferences->GetUsOp()
          ? "#define VYN_UTILITY_FUNCTIONS  1   /* control inclusion of utility functions (0,1) */"
          : "#define VYN_UTILITY_FUNCTIONS  0   /* control inclusion of utility functions (0,1) "
            "*/");
  lines.AddTail(plat::Format("#define VYN_FB_COUNT  %u",
                             static_cast<unsigned>(typeInfo->GetStatistics()->fbCount)));
  lines.AddTail("");
  if (UsesDirectMemoryFiles()) {
    const unsigned size = fileAccess->GetWindowSize();
    const unsigned required = fileAccess->GetRequiredSpace();
    lines.AddTail("\n/*  Start address of the file access window (virtual): */");
    lines.AddTail(
        plat::Format("#define VYN_DMF_WINDOW_START 0x%04Xu", fileAccess->GetWindowStart()));
    lines.AddTail("\n/*  Size of the file access window in bytes (big-endian): */");
    lines.AddTail(plat::Format("#define VYN_DMF_WINDOW_SIZE  %uu", size));
    lines.AddTail("#define VYN_DMF_ENABLED  1");
    lines.AddTail("\n/*  File access window usag: */");
    lines.AddTail(plat::Format("#define VYN_DMF_WINDOW_USAGE %uu   /* %u%% */", required,
                               size == 0 ? 100u : static_cast<unsigned>(required * 100ull / size)));
  } else {
    lines.AddTail("\n/*  Size of the file access window in bytes (big-endian): */");
    lines.AddTail("#define VYN_DMF_WINDOW_SIZE  0");
    lines.AddTail("#define VYN_DMF_ENABLED  0");
  }
  lines.AddTail("\n/*\n *   Some utilities used by the API:\n */\n");
  lines.AddTail("#define VYN_APP_INIT_MSG_SIZE     28   /* size of the app init message */");
  lines.AddTail(
      "#define VYN_MAX_NVS_IN_NV_INIT    61   /* maximum number of nvs in one nv init message */");
  lines.AddTail(
      "#define VYN_NV_ESCAPE_SEQUENCE    63   /* escape code to denote a nv index >  62 */");
  lines.AddTail("");
  return true;
}

bool AnsiC::WriteBrevikPrototypes(StringList& lines) {
  const std::string source = GetDeviceSourceName();
  lines.AddTail("\n/*\n *  Prototypes for access functions:");
  if (Verbose()) {
    lines.AddTail(" *  The functions are defined in " + source + " and used by the");
    lines.AddTail(" *  Brevik API to access data provided within " + source + ".");
  }
  lines.AddTail(" */");
  // A qualifier on a function's result is ignored, and C compilers warn of it.
  for (const char* line : {"extern const VynByte* VynGetSiData(unsigned* pLength);",
                           "extern const VynByte* VynGetAppInitData(void);",
                           "extern const VynNvDescription* VynGetNvTable(void);",
                           "extern const VynMtDescription* VynGetMtTable(void);", ""})
    lines.AddTail(line);
  return true;
}

bool AnsiC::WriteBrevikAccessFunctions(StringList& lines) {
  const bool nvs = !typeInfo->nvs.IsEmpty(), mts = !typeInfo->mts.IsEmpty();
  for (const char* line :
       {"const VynByte* VynGetSiData(unsigned* pLength)\n{",
        "    *pLength = (unsigned)sizeof(siData);\n    return siData;\n}\n",
        "const VynByte* VynGetAppInitData(void)\n{", "    return appInitData;\n}\n",
        "const VynNvDescription* VynGetNvTable(void)\n{"})
    lines.AddTail(line);
  lines.AddTail(nvs ? "    return nvTable;\n}\n" : "    return NULL;\n}\n");
  lines.AddTail("const VynMtDescription* VynGetMtTable(void)\n{");
  lines.AddTail(mts ? "    return mtTable;\n}\n" : "    return NULL;\n}\n");
  return true;
}
