// CPreferences: every setting of one project, with its defaults, and the Tarvo stack
// configuration embedded in it. Setters note whether they changed a value, so that the wizard
// knows when the project needs saving.
#pragma once
#include <string>

/// The part of the Tarvo configuration that IsModified compares with its snapshot.
struct TarvoStackSettings {
  /// Bits of `flags`: the values given explicitly.
  enum : unsigned {
    kAi = 0x1,
    kAo = 0x2,
    kAop = 0x4,
    kLl = 0x8,
    kNi = 0x10,
    kNo = 0x20,
    kNop = 0x40,
    kNis = 0x80,
    kNos = 0x100,
    kDomains = 0x200,
    kAddresses = 0x400,
    kAliases = 0x800,
    kReceiveTransactions = 0x1000,
    kTransmitTransactions = 0x2000,
  };

  unsigned flags = 0;
  int ai = 5;                    // application input buffers
  int ao = 3;                    // application output buffers
  int aop = 2;                   // application priority output buffers
  int ll = 5;                    // link-layer buffers
  int nis = 66;                  // network input buffer size
  int nos = 66;                  // network output buffer size
  int ni = 11;                   // network input buffers
  int no = 3;                    // network output buffers
  int nop = 3;                   // network priority output buffers
  int domains = 2;               // domain table entries
  int addresses = 15;            // address table entries
  int aliases = 5;               // alias table entries
  int dynamicNvs = 0;            // dynamic network variables
  int nvdFlushTimeout = 1;       // non-volatile-data flush timeout in seconds
  int nvdModel = 1;              // 0 flash file system, 1 flash direct, 2 user-defined
  std::string nvdRoot;           // non-volatile-data root
  int receiveTransactions = 20;  // receive transaction records
  int transmitTransactions = 15; // transmit transaction records
  int transmitTtl = 24576;       // transmit transaction time-to-live in ms
  int averageDynamicSdSize = 16; // average dynamic self-documentation size

  bool operator==(const TarvoStackSettings&) const = default;
};

/// The Tarvo stack configuration; callers read and write its fields directly.
struct TarvoStackConfig : TarvoStackSettings {
  int transceiver = 7900; // Tarvo transceiver: 7708 or 7900
  int bufferSpace = 0;    // bytes for transceiver buffers; 0: by transceiver

  /// The buffer space, or the transceiver's when it is 0.
  int GetBufferSpace() const;
};

class CPreferences {
public:
  CPreferences();
  virtual ~CPreferences();

  std::string GetProjectFile() const { return ProjectFile; }
  void SetProjectFile(const std::string& v) { Change(ProjectFile, v); }
  /// The project file's folder: the path up to its last separator, "" when none.
  std::string GetProjectFolder() const;
  bool GetServicePinHeldNotification() const { return ServicePinHeldNotification; }
  void SetServicePinHeldNotification(bool v) { Change(ServicePinHeldNotification, v); }
  int GetServicePinNotificationDelay() const { return ServicePinNotificationDelay; }
  void SetServicePinNotificationDelay(int v) { Change(ServicePinNotificationDelay, v); }
  std::string GetMicroServer() const { return MicroServer; }
  void SetMicroServer(const std::string& v) { Change(MicroServer, v); }
  std::string GetTransceiver() const { return Transceiver; }
  void SetTransceiver(const std::string& v) { Change(Transceiver, v); }
  /// The clock in MHz as a text; "" for the server's default clock.
  std::string GetClock() const { return Clock; }
  /// Sets the clock from a display or option text (an alternate rate sets the alternate factor).
  void SetClock(const std::string& text);
  /// The clock's encoding: 1 to 7 for 0.625 to 40 MHz, 0 for "*", -1 when unknown.
  int GetClockCode() const;
  /// The clock as the wizard shows it and the project file keeps it.
  std::string GetClockDisplay() const;
  bool GetUseExplicitProgramID() const { return UseExplicitProgramID; }
  void SetUseExplicitProgramID(bool v) { Change(UseExplicitProgramID, v); }
  std::string GetProgramID() const { return ProgramID; }
  /// Stores a changed program ID and makes it explicit.
  void SetProgramID(const std::string& text);
  bool GetProgramIdSpecified() const { return ProgramIdSpecified; }
  void SetProgramIdSpecified(bool v) { Change(ProgramIdSpecified, v); }
  std::string GetModelFile() const { return ModelFile; }
  void SetModelFile(const std::string& v) { Change(ModelFile, v); }
  std::string GetIncludeSearchPath() const { return IncludeSearchPath; }
  void SetIncludeSearchPath(const std::string& v) { Change(IncludeSearchPath, v); }
  std::string GetDefines() const { return Defines; }
  void SetDefines(const std::string& v) { Change(Defines, v); }
  bool GetUseVerboseComments() const { return UseVerboseComments; }
  void SetUseVerboseComments(bool v) { Change(UseVerboseComments, v); }
  std::string GetTargetLanguage() const { return TargetLanguage; }
  void SetTargetLanguage(const std::string& v) { Change(TargetLanguage, v); }
  int GetVerbosity() const { return Verbosity; }
  void SetVerbosity(int v) { Change(Verbosity, v); }
  std::string GetBaseName() const { return BaseName; }
  void SetBaseName(const std::string& v) { Change(BaseName, v); }
  /// The output folder; with `withSeparator` a non-empty folder ends in a separator.
  std::string GetOutputFolder(bool withSeparator = false) const;
  void SetOutputFolder(const std::string& v) { Change(OutputFolder, v); }
  bool GetWantExplicitAddressing() const { return WantExplicitAddressing; }
  void SetWantExplicitAddressing(bool v) { Change(WantExplicitAddressing, v); }
  bool GetWantApplicationMessages() const { return WantApplicationMessages; }
  void SetWantApplicationMessages(bool v) { Change(WantApplicationMessages, v); }
  /// The clock factor; `text`, when given, receives it formatted "%lf".
  double GetClockFactor(std::string* text = nullptr) const;
  /// Stores the factor and marks the preferences modified, changed or not.
  void SetClockFactor(double factor);
  /// "std", "alt" or a positive number; false (nothing stored) for any other text.
  bool SetClockFactorText(const std::string& text);
  bool IsStandardClockFactor() const;
  bool GetMac() const { return Mac; }
  void SetMac(bool v) { Change(Mac, v); }
  /// "standard"/"std" and "master/slave"/"m/s", else the Boolean word rule.
  void SetMacText(const std::string& text);
  bool GetAttenuation() const { return Attenuation; }
  void SetAttenuation(bool v) { Change(Attenuation, v); }
  bool GetIncludeExtApi() const { return IncludeExtApi; }
  void SetIncludeExtApi(bool v) { Change(IncludeExtApi, v); }
  bool GetIncludeUpdateApi() const { return IncludeUpdateApi; }
  void SetIncludeUpdateApi(bool v) { Change(IncludeUpdateApi, v); }
  bool GetIncludeApx() const { return IncludeApx; }
  void SetIncludeApx(bool v) { Change(IncludeApx, v); }
  int GetFawOverrideStart() const { return FawOverrideStart; }
  void SetFawOverrideStart(int v) { Change(FawOverrideStart, v); }
  int GetFawOverrideSize() const { return FawOverrideSize; }
  void SetFawOverrideSize(int v) { Change(FawOverrideSize, v); }
  bool GetFawOverridden() const { return FawOverridden; }
  void SetFawOverridden(bool v) { Change(FawOverridden, v); }
  bool GetShowAll() const { return ShowAll; }
  void SetShowAll(bool v) { Change(ShowAll, v); }
  bool GetUsOp() const { return UsOp; }
  void SetUsOp(bool v) { Change(UsOp, v); }
  std::string GetTarget() const { return Target; }
  void SetTarget(const std::string& v) { Change(Target, v); }
  TarvoStackConfig& GetTarvoConfig() { return Tarvo; }
  const TarvoStackConfig& GetTarvoConfig() const { return Tarvo; }
  std::string GetClockMultiplier() const { return ClockMultiplier; }
  void SetClockMultiplier(const std::string& v) { Change(ClockMultiplier, v); }
  int GetFamily() const { return Family; }
  void SetFamily(int v) { Change(Family, v); }
  /// The number the whole text gives in C notation, else 7700; "" gives 0.
  void SetFamilyText(const std::string& text);
  int GetCapacityModel() const { return CapacityModel; }
  void SetCapacityModel(int v) { Change(CapacityModel, v); }
  /// As SetFamilyText, with 1 for a text that is no number.
  void SetCapacityModelText(const std::string& text);
  int GetClockingScheme() const { return ClockingScheme; }
  void SetClockingScheme(int v) { Change(ClockingScheme, v); }
  /// As SetFamilyText, with 5 for a text that is no number.
  void SetClockingSchemeText(const std::string& text);

  /// True when a setter changed a value or the Tarvo configuration differs from its snapshot.
  bool IsModified() const;
  void SnapshotTarvoConfig();
  /// Sets the defaults (but not the code-generator and output settings), takes the snapshot
  /// and clears the modified flag.
  void SetDefaults();

  // The project file (".wzfprj" is added to a name without an extension).
  /// Loads the project; false, after a warning box, when the file cannot be read, with every
  /// setting but the project file kept. A malformed typed value throws, changing nothing.
  bool Load(const char* file);
  /// Writes the project (to the project file when `file` is null) when something changed or
  /// `force` is set; false, after a warning box, when it cannot be written, the old file kept.
  bool Save(const char* file, bool force);

  // The text rules of options and project files.
  /// "yes", "on", "true" and "1" in any case are true, every other text false.
  static bool BoolFromText(const std::string& text);
  /// The whole text in C notation, else `fallback`; "" gives 0.
  static int NumberFromText(const std::string& text, int fallback);
  /// The whole text as a floating-point number, else `fallback`.
  static double DecimalFromText(const std::string& text, double fallback);

private:
  template <class T> void Change(T& field, const T& value) {
    if (field != value)
      modified = true;
    field = value;
  }

  TarvoStackSettings snapshot;    // the Tarvo settings as last saved or loaded
  int snapshotTransceiver = 7900; // the Tarvo transceiver as last saved or loaded
  bool modified = false;          // a setter changed a value

  std::string ProjectFile;
  bool ServicePinHeldNotification = true;
  int ServicePinNotificationDelay = 10; // seconds
  std::string MicroServer;
  std::string Transceiver;
  std::string Clock; // MHz; "" for the server's default
  bool UseExplicitProgramID = true;
  std::string ProgramID;
  bool ProgramIdSpecified = true; // the pid option was given to this build
  std::string ModelFile;          // absolute path
  std::string IncludeSearchPath;  // list separated by ";"
  std::string Defines;            // list separated by ";"
  bool UseVerboseComments = false;
  std::string TargetLanguage; // code-generator name
  int Verbosity = 0;          // 0 normal, 1 verbose, 2 trace
  std::string BaseName;
  std::string OutputFolder;
  bool WantExplicitAddressing = false;
  bool WantApplicationMessages = false;
  double ClockFactor = 1.0; // 1.31072 for the alternate clock rates
  bool Mac = false;         // master/slave media access
  bool Attenuation = false;
  bool IncludeExtApi = false;
  bool IncludeUpdateApi = false;
  bool IncludeApx = false;
  int FawOverrideStart = 0;
  int FawOverrideSize = 0;
  bool FawOverridden = false;
  bool ShowAll = true;
  bool UsOp = false;
  std::string Target; // the framework's registry Name
  TarvoStackConfig Tarvo;
  std::string ClockMultiplier;
  int Family = 7700;
  int CapacityModel = 1;
  int ClockingScheme = 5;
};
