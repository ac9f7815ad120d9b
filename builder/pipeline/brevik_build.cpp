// The Brevik pipeline: the micro-server choice, the compile, the checks against the micro server
// (transceiver, clock, symbols, explicit addressing and application messages), the
// communication parameters, the server's firmware images, the merged external interface and
// the generated framework.
#include <cerrno>
#include <cstdint>
#include <string>

#include "builder/codegen/code_generator.h"
#include "builder/common/string_enum.h"
#include "builder/common/symbol_table.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/kxt.h"
#include "builder/model/xif_file.h"
#include "builder/pipeline/builder.h"
#include "builder/pipeline/comm_parameters.h"
#include "builder/pipeline/compiler_driver.h"
#include "builder/project/micro_server_db.h"
#include "builder/project/preferences.h"
#include "builder/project/std_transceiver.h"
#include "builder/service/builder_console.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/system_error.h"

namespace {

// Messages of the Brevik pipeline.
constexpr int kErrClockTooLow = 17, kErrCommParameters = 38, kErrNoSymbols = 39,
              kErrRequiredSymbol = 40, kErrNoExplicitAddressing = 43, kErrChannelType = 44,
              kErrAlternateClock = 45, kErrImageNotCopied = 58, kErrMultiplier = 66, kErrClock = 67,
              kErrTransceiver = 68, kErrServer = 69;
// Warning 4020 is the one here that goes with a failed build: CopyImageFile returns false after
// it, so the run ends with 100 although no error was printed. The others leave the result as it
// is.
constexpr int kWarnChannel = 4012, kWarnExplicitEnabled = 4013, kWarnFtpSuspect = 4016,
              kWarnNoImages = 4019, kWarnImageKept = 4020, kWarnMessagesEnabled = 4021,
              kWarnNoMessageTags = 4022;
constexpr int kInfoPersistent = 8003, kInfoImageCopied = 8004;
constexpr unsigned kStrServerFile = 22, kStrClockTooLow = 41, kStrCommParameters = 71,
                   kStrPersistent = 75, kStrNoSymbols = 77, kStrRequiredSymbol = 78,
                   kStrChannel = 80, kStrNoExplicitAddressing = 92, kStrExplicitEnabled = 93,
                   kStrFtpSuspect = 96, kStrChannelType = 99, kStrAlternateClock = 104,
                   kStrNoImages = 113, kStrImageNotCopied = 122, kStrImageKept = 123,
                   kStrImageCopied = 124, kStrNoMessageTags = 125, kStrMessagesEnabled = 127,
                   kStrMultiplier = 158, kStrClock = 159, kStrTransceiver = 160, kStrServer = 161,
                   kStrNameRefused = 184;

// The clock suffixes of the image files by clock code 1 to 7; code 4 with the alternate clock
// factor has its own.
constexpr const char* kClockSuffixes[] = {".006", ".012", ".025", ".050", ".100", ".200", ".400"};
constexpr const char* kAlternateSuffix = ".065";

// The firmware images a server can have, copied in this order; the server's header goes into
// the project folder under a name of its own.
constexpr const char* kImageExtensions[] = {".nei", ".nfi", ".nri", ".nxe", ".apb", ".ndl"};
constexpr const char* kServerHeader = ".h";
constexpr const char* kApxHandlers = "BrevikApxHandlers.h";

// The server families that drive only the twisted-pair and power-line channels, tried in this
// order, with those channel types.
constexpr const char* kRestrictedServers =
    "Brevik7702_v;Brevik7704_v;BrevikQmx10A_v;BK210_FT3;BK_PL3;BK_Qmx10;BK_31";
constexpr const char* kRestrictedChannels = "4;15;16;17";

/// Whether the last element of a path ends in the extension, in any case.
bool HasExtension(const std::string& path, const char* extension) {
  return plat::EqualsNoCase(plat::Extension(path), extension);
}

} // namespace

// The table is indexed by the code less one: code 5 gives ".100", code 4 gives ".050" with the
// standard factor and ".065" without it. A code outside 1 to 7 gives null, which callers take as
// "no suffix".
const char* CBuilder::GetClockSuffix(int clockCode, bool standardFactor) {
  if (clockCode == 4 && !standardFactor)
    return kAlternateSuffix;
  return clockCode >= 1 && clockCode <= 7 ? kClockSuffixes[clockCode - 1] : nullptr;
}

// The suffix follows the extension, so a server X with ".nei" and ".100" gives X.nei.100. A path
// that comes back need not exist: callers test for the file or let their read fail.
std::string CBuilder::GetServerFilePath(const char* extension, const char* suffix) const {
  // The extension is always appended, unless the name already carries it: a name with some
  // other point in it would otherwise give every file of the server the same path.
  std::string name = preferences->GetMicroServer();
  if (!HasExtension(name, extension))
    name += extension;
  if (suffix)
    name += suffix;
  std::string path;
  if (!MicroServerDb::GetServerFolderPath(name, path))
    return "";
  // The search in any letter case matters on case-sensitive file systems. When it finds nothing
  // the composed path is returned instead, so that a caller's message can still name the file it
  // wanted.
  const std::string found = plat::FindFileAnyCase(path);
  return found.empty() ? path : found;
}

// Each choice is looked up inside the one before it: the transceiver in the server, the clock rate
// in that transceiver, the multiplier in that rate. The first one missing ends the check, so a run
// reports one wrong choice at a time.
bool CBuilder::CheckMicroServerChoice() {
  const std::string name = preferences->GetMicroServer();
  if (!database) {
    console->error(kErrServer, kStrServer, name.c_str());
    return false;
  }
  MicroServerDb::CMicroServers& servers = database->GetServers();
  auto found = servers.FindByImage(name.c_str());
  if (found == servers.end()) {
    // A server that only its interface file describes is listed from that file.
    std::string errors;
    // The text from AddServer goes out through "%s", so that a percent sign in it is not read as a
    // format.
    if (!servers.AddServer(name.c_str(), errors)) {
      console->error(kErrServer, "%s", errors.c_str());
      return false;
    }
    // The first search ended at end(), so the server just added has to be looked up again. The
    // test that follows covers one that was added but cannot be found under this image name.
    found = servers.FindByImage(name.c_str());
  }
  if (found == servers.end()) {
    console->error(kErrServer, kStrServer, name.c_str());
    return false;
  }
  const MicroServerDb::CMicroServer& s = *found;
  const std::string xcvr = preferences->GetTransceiver();
  auto t = s.FindTransceiver(xcvr.c_str());
  if (t == s.GetTransceivers().end()) {
    console->error(kErrTransceiver, kStrTransceiver, name.c_str(), xcvr.c_str());
    return false;
  }
  const std::string clock = preferences->GetClockDisplay();
  auto rate = t->FindClockRate(clock.c_str());
  if (rate == t->GetClockRates().end()) {
    console->error(kErrClock, kStrClock, name.c_str(), clock.c_str());
    return false;
  }
  const std::string multiplier = preferences->GetClockMultiplier();
  auto m = rate->GetMultipliers().Find(multiplier.c_str());
  if (m == rate->GetMultipliers().end()) {
    console->error(kErrMultiplier, kStrMultiplier, name.c_str(), multiplier.c_str());
    return false;
  }
  // The four members are set together, and only after every lookup succeeded. BuildBrevik
  // therefore needs to test just the server pointer to know that all are set. They point into the
  // database's own lists, so the database must outlive their use.
  server = &s;
  transceiver = &*t;
  clockRate = &*rate;
  clockMultiplier = &*m;
  return true;
}

// Code 0 in the preferences means "take the server's default", which is read from the server's
// interface file. This has to run before the image copy, the transceiver check and the merge,
// since all three use clockCode, which holds 5 until then.
void CBuilder::DetermineClockCode(CXifFile& serverInterface) {
  clockCode = preferences->GetClockCode();
  if (clockCode == 0)
    clockCode = serverInterface.rows[1][1].Get();
}

int CBuilder::BuildBrevik() {
  // The micro-server choice is checked before anything else, unless the run did already.
  if (!server && !CheckMicroServerChoice())
    return 100;
  // A failure before this point returns 100 directly, as nothing has been compiled and there are
  // no intermediates to clean. From here on RunPipeline cleans up and turns the result into 0 or
  // 100.
  return RunPipeline([this] {
    const std::string serverPath = GetServerFilePath(".xif", nullptr);
    if (serverPath.empty()) {
      console->error(kErrServer, kStrNameRefused, preferences->GetMicroServer().c_str(),
                     MicroServerDb::GetServerFolder().c_str());
      return false;
    }
    // Without its interface file nothing can be checked against the server.
    CXifFile serverInterface(console);
    if (!serverInterface.Read(console, serverPath.c_str(), kStrServerFile))
      return false;
    CCompilerDriver driver(console, preferences, target);
    // The limit comes from the server's interface file, which is why that file is read before the
    // compile and not with the other inputs afterwards.
    driver.SetNvMaxOverride(static_cast<unsigned>(serverInterface.rows[0][16].Get()));
    return driver.Compile() && BuildBrevikFromOutputs(serverInterface);
  });
}

// Problems are handled in two ways. Those that leave later steps without their input return false
// at once; a failed image copy or unmet requirement only clears sound, so the files are still
// generated but the run ends with 100.
bool CBuilder::BuildBrevikFromOutputs(CXifFile& serverInterface) {
  const std::string bifPath = GetOutputFile(".bif"), bf2Path = GetOutputFile(".bf2"),
                    kxtPath = GetOutputFile(".kxt"), xifPath = GetOutputFile(".xif"),
                    xfbPath = GetOutputFile(".xfb");
  CXifFile bif(console), bf2(console);
  bool chain = ReadInterface(bif, bifPath);
  // The read stands left of && so that it runs even when the first file failed. One run then
  // reports every unreadable input, and chain is tested only after all of them were tried.
  chain = ReadInterface(bf2, bf2Path) && chain;
  CKxt kxt(console);
  // The alias information is applied only to a type file that could be read, but an earlier
  // failure in chain does not keep either call from running.
  chain = kxt.Read(kxtPath.c_str()) && kxt.ApplyAliasInfo(serverInterface) && chain;
  CStdTransceiver standard(console, preferences, &serverInterface);
  // The generator is chosen before chain is tested, so a missing generator is reported together
  // with unreadable files.
  CCodeGenerator* generator = SelectCodeGenerator();
  if (!generator || !chain)
    return false;

  // Reported problems that let the build go on, but not succeed.
  bool sound = true;
  if (!ComputeCommParameters(standard, *generator))
    return false;
  DetermineClockCode(serverInterface);
  // The images are copied before the transceiver is checked, so they may already be in the output
  // folder when that check stops the build.
  sound = CopyServerImages() && sound;
  if (!CheckTransceiverModel(standard))
    return false;

  bool persistent = false;
  // Get stands left of || so that the flag is read for every variable, even after a persistent one
  // was found. However many there are, the message appears once.
  for (const CKxt::CNv& nv : kxt.nvs) {
    persistent = nv.persistent.Get() || persistent;
    if (nv.priority.Get())
      nv.index.Get();
  }
  if (persistent)
    console->info(kInfoPersistent, kStrPersistent);

  const std::string symbolPath = GetServerFilePath(".sym", nullptr);
  // One table serves the symbol check, the merge, the file-access evaluation and the generator, so
  // it has to live until Generate returns.
  CSymbolTable symbols;
  if (!symbols.Read(symbolPath.c_str())) {
    console->error(kErrNoSymbols, kStrNoSymbols, symbolPath.c_str());
    return false;
  }
  // This also notes whether the server offers explicit addressing, which CheckRequirements relies
  // on further down; keep the two in this order.
  if (!CheckServerSymbols(symbols))
    return false;

  const KxtStatistics& statistics = *kxt.GetStatistics();
  // The merge turns bif into the complete external interface. What follows works on that merged
  // model: the file sizes, the generator's context and, through the .xif written here, the packer.
  if (!bif.Merge(generator, serverInterface, bf2, preferences, &standard, clockCode,
                 statistics.nvCount, &symbols) ||
      !bif.Write(xifPath.c_str()))
    return false;
  ReportProgramIdChannel(bif, standard);

  CFileAccessPrefs access;
  if (!access.Evaluate(console, preferences, &kxt, &symbols,
                       static_cast<unsigned>(serverInterface.rows[1][2].Get()), true))
    return false;
  // This needs the access method that Evaluate has just settled, because file transfer brings
  // requirements of its own. The call stands left of && so that it runs even after a failed image
  // copy.
  sound = CheckRequirements(kxt, access) && sound;
  if (!AccountCpFiles(kxt, access, bif))
    return false;
  // Both flags are final only after CheckRequirements, which may have switched them on.
  generator->SetExplicitAddressing(explicitAddressing);
  generator->SetApplicationMessages(applicationMessages);
  if (!CreateXfbFile(xifPath, xfbPath))
    return false;

  // The context holds plain pointers to this function's locals, so they are valid only during the
  // Generate call.
  GenerationContext context;
  context.console = console;
  context.preferences = preferences;
  context.interfaceModel = &bif;
  context.typeInfo = &kxt;
  context.symbols = &symbols;
  context.fileAccess = &access;
  context.target = target;
  // Generate comes first so that the framework is written even when sound is false; the result is
  // still a failure then.
  return generator->Generate(&context) && sound;
}

// This reads server, clockRate and clockMultiplier without testing them, so CheckMicroServerChoice
// must have succeeded before.
bool CBuilder::ComputeCommParameters(CStdTransceiver& standard, CCodeGenerator& generator) {
  try {
    CommParameterRequest request;
    request.transceiver = standard.GetName();
    request.clockFactor = preferences->GetClockFactor();
    request.algorithm = server->GetAlgorithm();
    // The clock rate's frequency holds its factor already; it is not applied a second time.
    request.commClock = clockRate->GetFrequency() * clockMultiplier->GetValue();
    request.cpu = clockMultiplier->GetCpu();
    request.mac = clockMultiplier->GetMac();
    request.masterSlave = preferences->GetMac();
    request.attenuation = preferences->GetAttenuation();
    // The bytes are used only when ComputeCommBytes returned 0; on failure the generator's
    // parameters are not touched.
    uint8_t bytes[16];
    std::string failure;
    if (ComputeCommBytes(request, bytes, failure) != 0) {
      console->error(kErrCommParameters, kStrCommParameters, failure.c_str());
      return false;
    }
    ByteList parameters;
    for (uint8_t byte : bytes)
      parameters.AddTail(byte);
    generator.SetCommParameters(parameters);
    return true;
  } catch (CVynException& e) {
    // Caught here and not left to RunPipeline, so that the message carries number 38 and says what
    // failed instead of the bare text under number 0.
    console->error(kErrCommParameters, kStrCommParameters, e.GetText().c_str());
    return false;
  }
}

// With clock code 5 and a server X this looks for X.nei.100, X.nfi.100 and so on. Only if none of
// them exists does it look for X.nei, X.nfi and the rest. Finding no image at all is a warning and
// still returns true.
bool CBuilder::CopyServerImages() {
  bool copied = true;
  auto pass = [&](const char* suffix) {
    bool found = false;
    for (const char* extension : kImageExtensions) {
      const std::string source = GetServerFilePath(extension, suffix);
      if (source.empty() || !plat::FileExists(source))
        continue;
      // An image counts as found even if its copy then fails, so a failed copy does not lead to
      // the images without a suffix.
      found = true;
      // The destination takes the project's base name and drops the clock suffix: X.nei.100
      // becomes the base name with ".nei".
      copied = CopyImageFile(source, GetOutputFile(extension)) && copied;
    }
    return found;
  };
  const char* suffix = GetClockSuffix(clockCode, preferences->IsStandardClockFactor());
  // With a null suffix the first pass has already looked for the plain names, so a second one
  // would only repeat it.
  if (!pass(suffix) && !(suffix && pass(nullptr)))
    console->warning(kWarnNoImages, kStrNoImages, preferences->GetMicroServer().c_str());
  // The server's header is one for all its images.
  const std::string header = GetServerFilePath(kServerHeader, nullptr);
  if (!header.empty() && plat::FileExists(header))
    copied = CopyImageFile(header,
                           plat::AbsolutePath(preferences->GetOutputFolder(true) + kApxHandlers)) &&
             copied;
  return copied;
}

bool CBuilder::CopyImageFile(const std::string& source, const std::string& destination) {
  // Asked before the copy, so that no other file call comes between a failed copy and the reading
  // of errno.
  const bool existed = plat::FileExists(destination);
  // The copy replaces the file only when it is complete, so that a failure keeps it.
  if (plat::CopyFileReplacing(source, destination)) {
    console->info(kInfoImageCopied, kStrImageCopied, source.c_str());
    return true;
  }
  // Read errno before any console call, which could overwrite it.
  const uint32_t error = plat::SystemErrorFromErrno(errno);
  if (existed)
    console->warning(kWarnImageKept, kStrImageKept, destination.c_str());
  else
    console->error(kErrImageNotCopied, kStrImageNotCopied, source.c_str(),
                   plat::SystemErrorText(error).c_str());
  // A kept older file counts as a failure too, since it may not match the chosen server and clock.
  return false;
}

// A server belongs to a family when its name begins with the family's text in any letter case:
// "brevik7704_v21" matches "Brevik7704_v". A server of no family has no channel restriction here.
bool CBuilder::CheckTransceiverModel(CStdTransceiver& standard) {
  const std::string name = plat::ToLower(preferences->GetMicroServer());
  CStringEnum families(kRestrictedServers, ";");
  for (std::string family; families.GetNext(family);) {
    if (name.compare(0, family.size(), plat::ToLower(family)) != 0)
      continue;
    if (!CStringEnum(kRestrictedChannels, ";").IsMember(standard.GetChannelType().c_str())) {
      console->error(kErrChannelType, kStrChannelType, standard.GetName().c_str(), name.c_str());
      return false;
    }
    // The first matching family settles the matter. The clock test below applies to every server,
    // restricted or not.
    break;
  }
  // The lowest clock itself is allowed: with a minimum of 4, code 4 passes and code 3 fails.
  if (clockCode < standard.GetMinClockId()) {
    console->error(kErrClockTooLow, kStrClockTooLow);
    return false;
  }
  return true;
}

// A flag symbol's value carries the bits of _const_mask, which are removed before the comparison.
// With a mask of 0xFF00, a value of 0xFF01 leaves 1 and means yes, while 0xFF00 leaves 0 and means
// no.
bool CBuilder::CheckServerSymbols(CSymbolTable& symbols) {
  unsigned mask = 0;
  if (!symbols.GetValue("_const_mask", mask)) {
    console->error(kErrRequiredSymbol, kStrRequiredSymbol, "_const_mask");
    return false;
  }
  unsigned value = 0;
  // The symbol is looked up only when the alternate factor is chosen; with the standard factor its
  // absence does not matter.
  if (!preferences->IsStandardClockFactor() &&
      !(symbols.GetValue("_alternate_clocking", value) && (value & ~mask) == 1)) {
    console->error(kErrAlternateClock, kStrAlternateClock);
    return false;
  }
  value = 0;
  // A missing symbol just means no support and is not an error here. CheckRequirements reports it
  // only if the model turns out to need explicit addressing.
  serverSupportsExplicitAddressing =
      symbols.GetValue("_supports_explicit_addressing", value) && (value & ~mask) == 1;
  return true;
}

void CBuilder::ReportProgramIdChannel(CXifFile& bif, CStdTransceiver& standard) {
  // A hint only: nothing it reads may fail the build.
  try {
    unsigned channel = 0;
    // This conversion and the reading of the program ID both stand inside the try, so a
    // CVynException from either just drops the hint.
    const unsigned expected = static_cast<unsigned>(standard.GetChannelTypeNumber());
    if (ProgramIdChannel(bif.programId.Get(), channel) && channel != expected)
      console->warning(kWarnChannel, kStrChannel, channel, standard.GetName().c_str(), expected);
  } catch (CVynException&) {
  }
}

// A non-bindable message tag needs explicit addressing, any message tag needs application
// messages, and file transfer needs both.
bool CBuilder::CheckRequirements(CKxt& kxt, const CFileAccessPrefs& access) {
  const bool fileTransfer = access.GetAccessMethod() == CFileAccessPrefs::methodFtp;
  bool nonBindable = false;
  for (const CKxt::CMt& tag : kxt.mts)
    nonBindable = tag.nonBindable.Get() || nonBindable;
  const bool tags = kxt.mts.GetCount() > 0;
  const bool needExplicit = nonBindable || fileTransfer;
  const bool needMessages = tags || fileTransfer;
  // Saved before the preference may be switched on below, so that the warning about missing
  // message tags answers only the user's own request and not one made here.
  const bool messagesRequested = preferences->GetWantApplicationMessages();

  if (needExplicit && !preferences->GetWantExplicitAddressing()) {
    // The change is written to the preferences themselves, so later steps that read them see the
    // option as on.
    preferences->SetWantExplicitAddressing(true);
    console->warning(kWarnExplicitEnabled, kStrExplicitEnabled);
  }
  if (needMessages && !messagesRequested) {
    preferences->SetWantApplicationMessages(true);
    console->warning(kWarnMessagesEnabled, kStrMessagesEnabled);
  }
  // The build goes on without the server's support, so that its files are there to see, but
  // it does not count as done.
  bool supported = true;
  // Only a need of the model is held against the server. Explicit addressing that was merely asked
  // for does not fail here.
  if (needExplicit && !serverSupportsExplicitAddressing) {
    console->error(kErrNoExplicitAddressing, kStrNoExplicitAddressing);
    supported = false;
  }
  if (messagesRequested && !tags)
    console->warning(kWarnNoMessageTags, kStrNoMessageTags);
  if (fileTransfer && !nonBindable)
    console->warning(kWarnFtpSuspect, kStrFtpSuspect);
  // Read back last, so that the flags cover both what was requested and what was switched on
  // above.
  explicitAddressing = preferences->GetWantExplicitAddressing();
  applicationMessages = preferences->GetWantApplicationMessages();
  return supported;
}
