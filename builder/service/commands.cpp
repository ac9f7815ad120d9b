// The builders' command tables. A row is written once and each build lists the rows it offers,
// in the order the engine shows them; the help ids name texts of the builder's string table.
#include "builder/service/commands.h"

namespace {

using Row = CCommands::Row;

// A row without any of these flags is an optional, visible command that is not marked as
// repeatable.
constexpr uint32_t kMultiple = CMX_CMD_MULTIPLE, kRequired = CMX_CMD_REQUIRED,
                   kHidden = CMX_CMD_HIDDEN;

/// A row: id, letter (0 for none), name, flags, setter, value type, help id.
constexpr Row MakeRow(int id, char letter, const char* name, uint32_t flags, int setter, int type,
                      int help) {
  // The id stays outside the CmxCommandInfo, because GetCommand hands out only that inner part and
  // the caller already knows the id.
  return Row{id, CmxCommandInfo{letter, name, flags, setter, type, help}};
}

// The setter and the value type are separate columns because they can differ, as they do for the
// family, scheme and capacitymodel rows.
constexpr int F = CMX_SET_FLAG, S = CMX_SET_STRING, N = CMX_SET_NUMBER;
constexpr int tF = CMX_TYPE_BOOL, tS = CMX_TYPE_STRING, tN = CMX_TYPE_NUMBER;

constexpr Row rowServer = MakeRow(CCommands::kServer, 's', "server", kRequired, S, tS, 6);
constexpr Row rowXcvr = MakeRow(CCommands::kXcvr, 'x', "xcvr", 0, S, tS, 7);
constexpr Row rowPid = MakeRow(CCommands::kPid, 'i', "pid", kRequired, S, tS, 8);
// Repeats of define and include are joined by SetOptionString. Being marked kMultiple does not by
// itself bring that about: a repeated verbose simply replaces the earlier number.
constexpr Row rowDefine = MakeRow(CCommands::kDefine, 'D', "define", kMultiple, S, tS, 9);
constexpr Row rowInclude = MakeRow(CCommands::kInclude, 'I', "include", kMultiple, S, tS, 10);
// A letter of 0 leaves the command with its long name alone.
constexpr Row rowLanguage = MakeRow(CCommands::kLanguage, 0, "language", kHidden, S, tS, 11);
// The two clock rows share id, letter and name and differ only in their help text, 149 here and 12
// below. A table should list just one of them, since Find stops at the first row with the id.
constexpr Row rowTarvoClock = MakeRow(CCommands::kClock, 'c', "clock", kRequired, S, tS, 149);
constexpr Row rowServerClock = MakeRow(CCommands::kClock, 'c', "clock", kRequired, S, tS, 12);
constexpr Row rowVerboseComments =
    MakeRow(CCommands::kVerboseComments, 'V', "verbosecomments", kMultiple, F, tF, 13);
constexpr Row rowVerbose = MakeRow(CCommands::kVerbose, 'v', "verbose", kMultiple, N, tN, 15);
constexpr Row rowSource = MakeRow(CCommands::kSource, 'n', "source", kRequired, S, tS, 16);
constexpr Row rowBaseName = MakeRow(CCommands::kBaseName, 'b', "basename", kRequired, S, tS, 17);
constexpr Row rowOut = MakeRow(CCommands::kOut, 'o', "out", 0, S, tS, 18);
constexpr Row rowSpDelay = MakeRow(CCommands::kSpDelay, 'p', "spdelay", 0, N, tN, 72);
constexpr Row rowExplAddr = MakeRow(CCommands::kExplAddr, 'e', "expladdr", 0, F, tF, 88);
// Kept in the table though its setter only issues a warning, so the option is still recognised.
constexpr Row rowExtApi = MakeRow(CCommands::kExtApi, 0, "extapi", kHidden, F, tF, 100);
constexpr Row rowClockFactor = MakeRow(CCommands::kClockFactor, 'f', "clockfactor", 0, S, tS, 101);
constexpr Row rowAttenuation =
    MakeRow(CCommands::kAttenuation, 0, "attenuation", kHidden, F, tF, 102);
constexpr Row rowMac = MakeRow(CCommands::kMac, 0, "mac", kHidden, S, tS, 103);
constexpr Row rowQueryApi = MakeRow(CCommands::kQueryApi, 'q', "queryapi", 0, F, tF, 106);
constexpr Row rowUpdateApi = MakeRow(CCommands::kUpdateApi, 'u', "updateapi", 0, F, tF, 107);
constexpr Row rowDmfSize = MakeRow(CCommands::kDmfSize, 'z', "dmfsize", 0, N, tN, 114);
constexpr Row rowDmfStart = MakeRow(CCommands::kDmfStart, 'a', "dmfstart", 0, N, tN, 115);
constexpr Row rowFramework = MakeRow(CCommands::kFramework, 'w', "framework", kHidden, S, tS, 116);
constexpr Row rowApplMsg = MakeRow(CCommands::kApplMsg, 'm', "applmsg", 0, F, tF, 126);
constexpr Row rowUtilityApi = MakeRow(CCommands::kUtilityApi, 0, "utilityapi", 0, F, tF, 148);
constexpr Row rowApx = MakeRow(CCommands::kApx, 0, "apx", 0, F, tF, 153);
constexpr Row rowAddresses = MakeRow(CCommands::kAddresses, 'A', "addresses", 0, N, tN, 128);
constexpr Row rowAliases = MakeRow(CCommands::kAliases, 'L', "aliases", 0, N, tN, 129);
// May be repeated, and each use changes only the aspects it names, so "ai:10" and then "ao:20" has
// the same effect as one option holding both.
constexpr Row rowBuffer = MakeRow(CCommands::kBuffer, 'B', "buffer", kMultiple, S, tS, 130);
constexpr Row rowDomains = MakeRow(CCommands::kDomains, 'd', "domains", 0, N, tN, 131);
constexpr Row rowDynamicNvs = MakeRow(CCommands::kDynamicNvs, 'y', "dynamicnvs", 0, N, tN, 132);
constexpr Row rowNvdFlush = MakeRow(CCommands::kNvdFlush, 'N', "nvdflush", 0, S, tS, 133);
constexpr Row rowNvdModel = MakeRow(CCommands::kNvdModel, 'M', "nvdmodel", 0, S, tS, 134);
constexpr Row rowNvdRoot = MakeRow(CCommands::kNvdRoot, 'R', "nvdroot", 0, S, tS, 150);
constexpr Row rowRxdb = MakeRow(CCommands::kRxdb, 'r', "rxdb", 0, N, tN, 135);
constexpr Row rowTxdb = MakeRow(CCommands::kTxdb, 't', "txdb", 0, N, tN, 136);
constexpr Row rowTxTtl = MakeRow(CCommands::kTxTtl, 'T', "txttl", 0, N, tN, 137);
constexpr Row rowAvgDynSd = MakeRow(CCommands::kAvgDynSd, 'g', "avgdynsd", 0, N, tN, 151);
constexpr Row rowBufferSpace =
    MakeRow(CCommands::kBufferSpace, 0, "bufferspace", kHidden, N, tN, 152);
// Three commands take their value as text though it is read as a number.
constexpr Row rowFamily = MakeRow(CCommands::kFamily, 'F', "family", kHidden, S, tN, 98);
constexpr Row rowMultiplier = MakeRow(CCommands::kMultiplier, 'P', "multiplier", 0, S, tS, 89);
constexpr Row rowScheme = MakeRow(CCommands::kScheme, 'S', "scheme", kHidden, S, tN, 90);
constexpr Row rowCapacityModel =
    MakeRow(CCommands::kCapacityModel, 0, "capacitymodel", kHidden, S, tN, 156);

// The id -1 ends every table, and Find and GetCount rely on it to stop. A table without it would
// be read past its end, and no real command may use -1 as its id.
constexpr Row rowEnd = MakeRow(-1, 0, nullptr, 0, 0, 0, 0);

} // namespace

// Keep the orders: the engine lists and probes the rows as they stand.
const Row CCommands::kTarvoTable[] = {
    rowPid,        rowDefine,          rowInclude,     rowLanguage,   rowXcvr,
    rowTarvoClock, rowVerboseComments, rowVerbose,     rowSource,     rowBaseName,
    rowOut,        rowSpDelay,         rowDmfSize,     rowDmfStart,   rowFramework,
    rowAddresses,  rowAliases,         rowBuffer,      rowDomains,    rowDynamicNvs,
    rowNvdFlush,   rowNvdModel,        rowNvdRoot,     rowRxdb,       rowTxdb,
    rowTxTtl,      rowAvgDynSd,        rowBufferSpace, rowMultiplier, rowScheme,
    rowFamily,     rowCapacityModel,   rowEnd};

// The table decides what GetCommand and the help calls can find, while the setters go by the
// option lists in the build's configuration. Adding a row here does not make a string or number
// setter accept the option; its id must be in the matching list too.
const Row CCommands::kBrevikTable[] = {
    rowPid,         rowDefine,        rowInclude,     rowLanguage,
    rowServer,      rowXcvr,          rowServerClock, rowVerboseComments,
    rowVerbose,     rowSource,        rowBaseName,    rowOut,
    rowSpDelay,     rowExplAddr,      rowExtApi,      rowClockFactor,
    rowAttenuation, rowMac,           rowQueryApi,    rowUpdateApi,
    rowUtilityApi,  rowApx,           rowDmfSize,     rowDmfStart,
    rowFramework,   rowApplMsg,       rowMultiplier,  rowScheme,
    rowFamily,      rowCapacityModel, rowEnd};

// The shortest of the three: ten commands before the end row, so GetCount gives 10.
const Row CCommands::kQuendelTable[] = {
    rowPid,      rowDefine, rowInclude,   rowLanguage, rowVerboseComments, rowVerbose, rowSource,
    rowBaseName, rowOut,    rowFramework, rowEnd};

// Counts the live objects of this class across the library; the constructors raise it and the
// destructor lowers it.
int CCommands::instances = 0;

CCommands::CCommands(const Row* table) : table(table) {
  ++instances;
}

// Written out because an implicit copy would skip the increment, while the destructor of the copy
// would still decrement. Both objects then share one table, which neither owns.
CCommands::CCommands(const CCommands& other) : table(other.table) {
  ++instances;
}

CCommands::~CCommands() {
  --instances;
}

// Searches from the top and returns the first match, or null when there is none; asking for -1
// also gives null. The result points into the table itself, so it stays valid after this object is
// gone.
const CCommands::Row* CCommands::Find(int id) const {
  for (const Row* row = table; row->id != -1; ++row)
    if (row->id == id)
      return row;
  return nullptr;
}

// The end row is not counted, so the result is also that row's index and the valid indexes run
// from 0 to one less.
int CCommands::GetCount() const {
  int count = 0;
  while (table[count].id != -1)
    ++count;
  return count;
}
