// CCommands: a builder's command table, the rows through which the engine learns the builder's
// commands and by whose ids the wizard sends a project's settings. Each build has its own.
#pragma once
#include "cmdengine/cmx_interface.h"

class CCommands {
public:
  /// The builders' command ids, by which the wizard sends the settings. Keep the numbers.
  enum Id : int {
    kServer = 0,
    kXcvr = 1,
    kPid = 2,
    kDefine = 3,
    kInclude = 4,
    kLanguage = 5,
    kClock = 6,
    kVerboseComments = 7,
    kVerbose = 8,
    kSource = 9,
    kBaseName = 10,
    kOut = 11,
    kSpDelay = 12,
    kExplAddr = 13,
    kExtApi = 14,
    kClockFactor = 15,
    kAttenuation = 16,
    kMac = 17,
    kQueryApi = 18,
    kUpdateApi = 19,
    kDmfSize = 20,
    kDmfStart = 21,
    kFramework = 22,
    kApplMsg = 23,
    kUtilityApi = 24,
    kApx = 25,
    kAddresses = 26,
    kAliases = 27,
    kBuffer = 28,
    kDomains = 29,
    kDynamicNvs = 30,
    kNvdFlush = 31,
    kNvdModel = 32,
    kNvdRoot = 33,
    kRxdb = 34,
    kTxdb = 35,
    kTxTtl = 36,
    kAvgDynSd = 37,
    kBufferSpace = 38,
    kFamily = 39,
    kMultiplier = 40,
    kScheme = 41,
    kCapacityModel = 42,
  };

  /// One command: its id and the descriptor the engine is handed.
  struct Row {
    int id;
    CmxCommandInfo info;
  };

  /// The tables of the three builds, in the order the engine lists them; each ends with a row
  /// of id -1.
  static const Row kTarvoTable[];
  static const Row kBrevikTable[];
  static const Row kQuendelTable[];

  explicit CCommands(const Row* table);
  CCommands(const CCommands& other);
  CCommands& operator=(const CCommands&) = delete;
  virtual ~CCommands();

  /// The first row with the id, or null.
  const Row* Find(int id) const;
  const Row* GetTable() const { return table; }
  /// The number of rows before the closing one.
  int GetCount() const;
  /// How many command-table objects are alive.
  static int GetInstanceCount() { return instances; }

private:
  const Row* table;
  static int instances;
};
