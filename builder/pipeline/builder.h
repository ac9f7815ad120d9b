// CBuilder: one build run: the dispatch to the framework's pipeline and what the pipelines
// share (output paths, the cleaning of the compiler's intermediate files, outside tools and the
// .xfb step, the code-generator choice and the size of the configuration-property files).
#pragma once
#include <functional>
#include <string>
#include <vector>

class CBuilderConsole;
class CCodeGenerator;
class CCodeGenerators;
class CFileAccessPrefs;
class CKxt;
class CPreferences;
class CStdTransceiver;
class CSymbolTable;
class CTarget;
class CXifFile;
struct BuildConfiguration;

namespace MicroServerDb {
class CMicroServerDb;
class CMicroServer;
class CTransceiver;
class CClockRate;
class CClockMultiplier;
} // namespace MicroServerDb

class CBuilder {
public:
  /// Borrows everything; `build` names the pipelines this library holds.
  CBuilder(CBuilderConsole* console, CPreferences* preferences, CCodeGenerators* generators,
           CTarget* target, MicroServerDb::CMicroServerDb* database,
           const BuildConfiguration& build);
  CBuilder(const CBuilder&) = delete;
  CBuilder& operator=(const CBuilder&) = delete;
  virtual ~CBuilder();

  /// Runs the pipeline of the target's framework; 0 when it generated its files, else 100.
  int Run();
  /// Error 55 with the framework's word; 100.
  int ReportNotSupported(const char* framework);

  /// The Brevik pipeline (every builder); the micro-server choice is checked first unless the
  /// run did already.
  int BuildBrevik();
  /// Finds the chosen micro server with its transceiver, clock rate and clock multiplier in the
  /// database, listing a server that only its interface file describes; false, reported, when
  /// one of them is not there.
  bool CheckMicroServerChoice();
  /// The clock code of the run: the preferences', or for "*" the server's default.
  void DetermineClockCode(CXifFile& serverInterface);
  int GetRunClockCode() const { return clockCode; }
  /// The sixteen communication-parameter bytes of the transceiver at the chosen clock, handed
  /// to the generator; false, reported, when they cannot be computed.
  bool ComputeCommParameters(CStdTransceiver& standard, CCodeGenerator& generator);
  /// Copies the server's firmware images of the run's clock (else those without a clock
  /// suffix) and its header into the output folder; false when one could not be copied.
  bool CopyServerImages();
  bool CopyImageFile(const std::string& source, const std::string& destination);
  /// The server's channel types and the transceiver's lowest clock; false, reported.
  bool CheckTransceiverModel(CStdTransceiver& standard);
  /// The server's constant mask and, with the alternate clock factor, its alternate clocking;
  /// notes whether it offers explicit addressing. False, reported, when one is missing.
  bool CheckServerSymbols(CSymbolTable& symbols);
  /// Turns explicit addressing and application messages on where the model needs them and
  /// keeps the run's decisions; false, reported, when the server lacks explicit addressing.
  bool CheckRequirements(CKxt& kxt, const CFileAccessPrefs& access);
  bool GetExplicitAddressing() const { return explicitAddressing; }
  bool GetApplicationMessages() const { return applicationMessages; }
  /// The path of one of the server's files in the micro-server folder: its name with the
  /// extension and the suffix; "" when the name is refused there.
  std::string GetServerFilePath(const char* extension, const char* suffix) const;
  /// The image files' suffix of a clock code; null for none.
  static const char* GetClockSuffix(int clockCode, bool standardFactor);

  /// The Dorv pipeline (gen_quendel).
  int BuildDorv();

  /// The Tarvo pipeline (gen_tarvo).
  int BuildTarvo();
  /// Fills every Tarvo stack value not given explicitly from the model's statistics.
  void ApplyDefaultSystemConfiguration(CKxt& kxt);
  /// The Tarvo checks of the network-variable limit and the address table; false, reported,
  /// when one fails (both report).
  bool CheckTarvoNvsAndAddresses(CKxt& kxt);
  /// The Tarvo check of the transceiver's buffer space; false, reported, when the buffers do
  /// not fit.
  bool CheckTarvoBufferSpace();
  /// The Tarvo transceiver a transceiver text names, 7708 or 7900 (the latter only where the
  /// target offers it); 0 when it names neither.
  static int TarvoTransceiver(const std::string& text, unsigned capabilities);
  /// The channel type of a standard program ID (one whose first item begins with 8, 9 or A to
  /// F), its seventh item read as a hexadecimal number; false for any other program ID.
  static bool ProgramIdChannel(const std::string& programId, unsigned& channel);

  /// Runs a pipeline's steps under the handler of the system's exceptions, which reports a
  /// caught one's text; the compiler's intermediate files are cleaned in any case. 0 when the
  /// steps succeeded, else 100.
  int RunPipeline(const std::function<bool()>& steps);
  /// The output folder, the base name and the extension, made absolute.
  std::string GetOutputFile(const char* extension) const;
  /// Deletes the compiler's intermediate files, unless the verbosity is trace.
  void CleanIntermediates();
  /// Deletes one file; a failure other than a missing file is a warning.
  void DeleteIntermediate(const std::string& path);
  /// Runs a tool of the installation's Bin folder with the arguments and waits for it; the
  /// tool's exit code, the system's error code when it cannot start, or 1 when it outlived the
  /// wait (it has then been ended).
  int RunTool(const char* tool, const std::vector<std::string>& arguments);
  /// Packs the .xif into its .xfb with the installation's packer; false, reported, when it
  /// fails.
  bool CreateXfbFile(const std::string& xif, const std::string& xfb);
  /// The one generator, else the one of the target language; null, reported, when none.
  CCodeGenerator* SelectCodeGenerator();
  /// With direct memory files: the space the files and the directory need against the
  /// window; false, reported, when they do not fit.
  bool AccountCpFiles(CKxt& kxt, CFileAccessPrefs& access, CXifFile& bif);

  /// How long RunTool waits for a tool, in milliseconds.
  void SetToolWait(int milliseconds) { toolWaitMs = milliseconds; }

  /// The intermediate files' extensions, in the order they are deleted.
  static constexpr const char* kIntermediates = ".bif,.bf2,.kxdep,.ns,.dep,.dbg,.kxt";

private:
  /// The Brevik steps after the compile; true when the framework was generated.
  bool BuildBrevikFromOutputs(CXifFile& serverInterface);
  /// Warns when a standard program ID's channel type is not the transceiver's.
  void ReportProgramIdChannel(CXifFile& bif, CStdTransceiver& standard);
  /// The Dorv steps after the compile; true when the file access was settled.
  bool BuildDorvFromOutputs();
  /// The Tarvo steps after the compile; true when the framework was generated.
  bool BuildTarvoFromOutputs();
  /// Reads one of the compiler's interface files; false, reported, when it cannot be read or
  /// holds nothing.
  bool ReadInterface(CXifFile& model, const std::string& path);

  bool serverSupportsExplicitAddressing = false; // from the Brevik symbol check
  bool explicitAddressing = false;               // the Brevik requirement decisions
  bool applicationMessages = false;
  CBuilderConsole* console;
  CPreferences* preferences;
  CCodeGenerators* generators;
  CTarget* target;
  MicroServerDb::CMicroServerDb* database;
  const MicroServerDb::CMicroServer* server = nullptr; // the Brevik choice, null until checked
  const MicroServerDb::CTransceiver* transceiver = nullptr;
  const MicroServerDb::CClockRate* clockRate = nullptr;
  const MicroServerDb::CClockMultiplier* clockMultiplier = nullptr;
  int clockCode = 5;
  int targetType = 0;
  const BuildConfiguration& build;
  int toolWaitMs = 30000;
};
