// The project file's document and CPreferences::Load and Save, which move a project's settings
// between the file and the preferences.
#include "builder/project/project_file.h"

#include "builder/project/kaw_exception.h"
#include "builder/project/preferences.h"
#include "builder/project/text_rules.h"
#include "devdata/filename.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/strings.h"

namespace {

// Moves a project's settings between an XML file and CPreferences by way of a temporary document
// object. The document classes give their elements a tag and a default in Init and register them
// in pushMembers; CBKWizardPersistent2 adds five elements to the base set. Load reads the file
// into a fresh document, converts the values that can throw, and then passes the rest to setters
// and Tarvo fields. Save goes the other way, filling a document from the fields and writing it
// out. Both show a warning box on a negative result, and after a completed transfer they clear the
// modified flag and renew the Tarvo snapshot.
constexpr unsigned kBoxTitle = 81;          // "Error"
constexpr unsigned kLoadFailed = 82;        // the file could not be loaded
constexpr unsigned kSaveFailed = 83;        // the file could not be stored
constexpr unsigned kMalformedUnsigned = 84; // a member that is no unsigned number

constexpr const char* kExtension = ".wzfprj";

/// The path with the default extension when its name has none.
std::string ProjectPath(const char* file) {
  // So "demo" becomes "demo.wzfprj", while "demo.xml" is used as it stands.
  return ReplaceExtension(file, kExtension, true);
}

void ShowFailure(unsigned textId, const std::string& path, int32_t result) {
  const plat::Module& module = nxThisModule();
  // The loaded text is itself the format string, so the texts for kLoadFailed and kSaveFailed must
  // take a string and then an unsigned value, in this order. A negative result arrives as its
  // unsigned bit pattern: -1 becomes 0xFFFFFFFF.
  plat::MessageBox(
      plat::FormatDynamic(module.LoadString(textId), path.c_str(), static_cast<unsigned>(result)),
      module.LoadString(kBoxTitle), plat::MB_OK | plat::MB_ICONWARNING);
}

} // namespace

// ---- The document

CBKWizardPersistent::CBKWizardPersistent() {
  PutTag("BrevikWizard");
  SetValueText("BrevikWizard");
  // The qualified name fixes the call to this class's Init, because the members of a derived
  // object do not exist yet at this point.
  CBKWizardPersistent::Init();
}

CBKWizardPersistent::~CBKWizardPersistent() = default;

// Sets what a document holds before LoadFromFile or Save puts other values in. These defaults
// belong to the document and are not all those of CPreferences::SetDefaults, so a change in one
// place does not carry over to the other.
void CBKWizardPersistent::Init() {
  oContents.Init();
  oContents.oFormat = 1;
  oContents.oContent = 2;
  oContents.oFileDescription = "Settings for Parlane Dizerizud Ivivuvovi project";
  oServicePinNotificationDelay.Init("ServicePinNotificationDelay", "10");
  oServicePinHeldNotification.Init("ServicePinHeldNotification", true);
  oMicroServer.Init("MicroServer", "FT 7702 Omnicell");
  oTransceiver.Init("Transceiver", "TP/FT-10");
  // False here, while SetDefaults starts the preferences with an explicit program ID.
  oUseExplicitProgramID.Init("UseExplicitProgramID", false);
  oProgramID.Init("ProgramID", "9F:FF:FF:00:00:00:04:00");
  oKxModel.Init("KxModel", "");
  oIncludeSearchPath.Init("IncludeSearchPath", "");
  oDefines.Init("Defines", "");
  oUseVerboseComments.Init("UseVerboseComments", true);
  oTargetLanguage.Init("TargetLanguage", "ANSI-C");
  // The unit is optional: SetClock takes both this plain number and the "20 MHz" that Save writes.
  oClock.Init("Clock", "20");
  oWantExplicitAddressing.Init("WantExplicitAddressing", false);
  oWantApplicationMessages.Init("WantApplicationMessages", false);
  oIncludeExtApi.Init("IncludeExtApi", false);
  oIncludeUpdateApi.Init("IncludeUpdateApi", false);
  oIncludeApx.Init("IncludeApx", false);
  oClockFactor.Init("ClockFactor", "1.0");
  oFawOverrideStart.Init("FawOverrideStart", "0");
  oFawOverrideSize.Init("FawOverrideSize", "0");
  oFawOverridden.Init("FawOverridden", false);
  oTarget.Init("Target", "");
  oVerbosity.Init("Verbosity", 0);
  oShowAll.Init("ShowAll", true);
  oUsOp.Init("UsOp", false);
  // The buffer defaults are symbolic names, not numbers. Load's NumberFromText cannot parse them
  // and returns its fallback, so this one becomes 5; the fallbacks for the nine buffer elements
  // equal the initial values in TarvoStackSettings.
  oTarvo_buffer_ai.Init("tarvo-buffer-ai", "TARVO_DEFAULT_BUF_AI");
  oTarvo_buffer_ao.Init("tarvo-buffer-ao", "TARVO_DEFAULT_BUF_AO");
  oTarvo_buffer_aop.Init("tarvo-buffer-aop", "TARVO_DEFAULT_BUF_AOP");
  oTarvo_buffer_ll.Init("tarvo-buffer-ll", "TARVO_DEFAULT_BUF_LL");
  oTarvo_buffer_nis.Init("tarvo-buffer-nis", "TARVO_DEFAULT_SMALL_BUF_NIS");
  oTarvo_buffer_nos.Init("tarvo-buffer-nos", "TARVO_DEFAULT_SMALL_BUF_NOS");
  oTarvo_buffer_ni.Init("tarvo-buffer-ni", "TARVO_DEFAULT_SMALL_BUF_NI");
  oTarvo_buffer_no.Init("tarvo-buffer-no", "TARVO_DEFAULT_SMALL_BUF_NO");
  oTarvo_buffer_nop.Init("tarvo-buffer-nop", "TARVO_DEFAULT_SMALL_BUF_NOP");
  oTarvo_domains.Init("tarvo-domains", "2");
  oTarvo_addresses.Init("tarvo-addresses", "15");
  // This default is a number and is therefore taken as 20; the fallback 0 in Load applies only to
  // a text that does not parse.
  oTarvo_aliases.Init("tarvo-aliases", "20");
  oTarvo_dynamic_nvs.Init("tarvo-dynamic-nvs", "0");
  oTarvo_nvd_flush_timeout.Init("tarvo-nvd-flush-timeout", "1");
  oTarvo_nvd_model.Init("tarvo-nvd-model", "1");
  oTrv_nvd_root.Init("trv-nvd-root", "");
  oTarvo_receive_transactions.Init("tarvo-receive-transactions", "20");
  oTarvo_transmit_transactions.Init("tarvo-transmit-transactions", "15");
  oTarvo_transmit_ttl.Init("tarvo-transmit-ttl", "24576");
  oTarvo_auto_flags.Init("tarvo-auto-flags", "0");
  oTarvo_avg_dynsdsize.Init("tarvo-avg-dynsdsize", "16");
  pushMembers();
}

// Hands the base class the addresses of this object's own elements, so the list is good only for
// this object and its lifetime. A new setting needs an Init line, an entry here, and a line each
// in Load and Save.
void CBKWizardPersistent::pushMembers() {
  SetMembers({&oContents,
              &oServicePinNotificationDelay,
              &oServicePinHeldNotification,
              &oMicroServer,
              &oTransceiver,
              &oUseExplicitProgramID,
              &oProgramID,
              &oKxModel,
              &oIncludeSearchPath,
              &oDefines,
              &oUseVerboseComments,
              &oTargetLanguage,
              &oClock,
              &oWantExplicitAddressing,
              &oWantApplicationMessages,
              &oIncludeExtApi,
              &oIncludeUpdateApi,
              &oIncludeApx,
              &oClockFactor,
              &oFawOverrideStart,
              &oFawOverrideSize,
              &oFawOverridden,
              &oTarget,
              &oVerbosity,
              &oShowAll,
              &oUsOp,
              &oTarvo_buffer_ai,
              &oTarvo_buffer_ao,
              &oTarvo_buffer_aop,
              &oTarvo_buffer_ll,
              &oTarvo_buffer_nis,
              &oTarvo_buffer_nos,
              &oTarvo_buffer_ni,
              &oTarvo_buffer_no,
              &oTarvo_buffer_nop,
              &oTarvo_domains,
              &oTarvo_addresses,
              &oTarvo_aliases,
              &oTarvo_dynamic_nvs,
              &oTarvo_nvd_flush_timeout,
              &oTarvo_nvd_model,
              &oTrv_nvd_root,
              &oTarvo_receive_transactions,
              &oTarvo_transmit_transactions,
              &oTarvo_transmit_ttl,
              &oTarvo_auto_flags,
              &oTarvo_avg_dynsdsize});
}

CBKWizardPersistent2::CBKWizardPersistent2() {
  // The base constructor has already run its own Init, and this call runs it once more before
  // adding the newer elements, so Init has to bear being repeated.
  CBKWizardPersistent2::Init();
}

CBKWizardPersistent2::~CBKWizardPersistent2() = default;

void CBKWizardPersistent2::Init() {
  // The base goes first because it builds the member list without the five elements below; the
  // pushMembers call at the end brings them in.
  CBKWizardPersistent::Init();
  oClockMultiplier.Init("ClockMultiplier", "1/2");
  oFamily.Init("Family", "7700");
  oCapacityModel.Init("CapacityModel", "1");
  oClockingScheme.Init("ClockingScheme", "5");
  // The document starts with 7708, whereas a new TarvoStackConfig starts with 7900.
  oTarvo_transceiver.Init("tarvo-transceiver", "7708");
  pushMembers();
}

void CBKWizardPersistent2::pushMembers() {
  CBKWizardPersistent::pushMembers();
  // Appended after the base list is in place, so the five newer elements follow the base ones.
  members_.insert(members_.end(), {&oClockMultiplier, &oFamily, &oCapacityModel, &oClockingScheme,
                                   &oTarvo_transceiver});
}

// Reads an element strictly: a text that ParseUInt32 rejects raises CKawException with the
// element's tag and text, where NumberFromText would return a fallback. Callers must therefore
// read such values before they change any state.
unsigned CBKWizardPersistent2::Unsigned(const CXMLElement& member) {
  // An empty text reads as 0, as the C library reads it.
  unsigned value = 0;
  if (!member.empty() && !ParseUInt32(member.c_str(), 0, value))
    throw CKawException(kawMalformedUnsigned, kMalformedUnsigned, member.GetTag().c_str(),
                        member.c_str());
  return value;
}

void CBKWizardPersistent2::SetUnsigned(CXMLElement& member, unsigned value) {
  // Writes plain decimal. Save casts its int settings to unsigned first, so a value of -1 would be
  // written as 4294967295.
  member = plat::Format("%u", value);
}

// ---- Loading and saving the preferences

bool CPreferences::Load(const char* file) {
  std::string path = ProjectPath(file);
  // The path is stored before the file is read, because GetProjectFolder needs it further down. It
  // stays set when reading fails, and a changed path then leaves the modified flag raised.
  SetProjectFile(path);
  CBKWizardPersistent2 document;
  int32_t result = document.LoadFromFile(path.c_str());
  if (result < 0) {
    ShowFailure(kLoadFailed, path, result);
    return false;
  }

  // The typed values throw when malformed; they are read before any setting changes, so that
  // such a file leaves the preferences as they were.
  bool explicitProgramId = static_cast<int>(document.oUseExplicitProgramID) != 0;
  int tarvoTransceiver = static_cast<int>(document.GetTarvoTransceiver());
  int family = static_cast<int>(document.GetFamily());
  int capacityModel = static_cast<int>(document.GetCapacityModel());
  int clockingScheme = static_cast<int>(document.GetClockingScheme());

  // Must run before SetClockFactor below, since SetClock sets a factor of its own. "6.5536 MHz"
  // gives clock "5" and factor 1.31072, and then the file's ClockFactor has the last word.
  SetClock(document.oClock);
  SetTargetLanguage(document.oTargetLanguage);
  SetUseVerboseComments(BoolFromText(document.oUseVerboseComments));
  SetDefines(document.oDefines);
  SetIncludeSearchPath(document.oIncludeSearchPath);
  // An empty model file stays empty rather than becoming the project's folder.
  CFilename model;
  // The file keeps the model path relative to the project's folder, which is already the new one
  // here because SetProjectFile ran first.
  if (!document.oKxModel.empty())
    CFilename(document.oKxModel).GetAbsolute(model, GetProjectFolder().c_str());
  SetModelFile(model);
  SetWantExplicitAddressing(BoolFromText(document.oWantExplicitAddressing));
  SetWantApplicationMessages(BoolFromText(document.oWantApplicationMessages));
  SetClockFactor(DecimalFromText(document.oClockFactor, 1.0));
  SetFawOverrideSize(NumberFromText(document.oFawOverrideSize, 0));
  SetFawOverrideStart(NumberFromText(document.oFawOverrideStart, 0));
  SetFawOverridden(BoolFromText(document.oFawOverridden));
  SetVerbosity(NumberFromText(document.oVerbosity, 0));
  SetShowAll(BoolFromText(document.oShowAll));
  // Without an explicit ID the text in the file is ignored and the current ProgramID stays.
  if (explicitProgramId)
    SetProgramID(document.oProgramID);
  // Needed even after SetProgramID, which leaves the flag alone when the ID is unchanged.
  SetUseExplicitProgramID(explicitProgramId);
  SetTransceiver(document.oTransceiver);
  SetMicroServer(document.oMicroServer);
  SetServicePinNotificationDelay(NumberFromText(document.oServicePinNotificationDelay, 10));
  SetServicePinHeldNotification(BoolFromText(document.oServicePinHeldNotification));
  SetIncludeExtApi(BoolFromText(document.oIncludeExtApi));
  SetIncludeUpdateApi(BoolFromText(document.oIncludeUpdateApi));
  SetIncludeApx(BoolFromText(document.oIncludeApx));
  SetTarget(document.oTarget);
  SetUsOp(BoolFromText(document.oUsOp));

  // A text that is not a number falls back to these, which are not all the defaults.
  TarvoStackConfig& t = Tarvo;
  t.ai = NumberFromText(document.oTarvo_buffer_ai, 5);
  t.ao = NumberFromText(document.oTarvo_buffer_ao, 3);
  t.aop = NumberFromText(document.oTarvo_buffer_aop, 2);
  t.ll = NumberFromText(document.oTarvo_buffer_ll, 5);
  t.nis = NumberFromText(document.oTarvo_buffer_nis, 66);
  t.nos = NumberFromText(document.oTarvo_buffer_nos, 66);
  t.ni = NumberFromText(document.oTarvo_buffer_ni, 11);
  t.no = NumberFromText(document.oTarvo_buffer_no, 3);
  t.nop = NumberFromText(document.oTarvo_buffer_nop, 3);
  t.domains = NumberFromText(document.oTarvo_domains, 2);
  t.addresses = NumberFromText(document.oTarvo_addresses, 15);
  // The odd one out: a text that is no number gives 0 here, while TarvoStackSettings starts with
  // 5. An empty text gives 0 for every numeric field in this block.
  t.aliases = NumberFromText(document.oTarvo_aliases, 0);
  t.dynamicNvs = NumberFromText(document.oTarvo_dynamic_nvs, 0);
  t.nvdFlushTimeout = NumberFromText(document.oTarvo_nvd_flush_timeout, 1);
  t.nvdModel = NumberFromText(document.oTarvo_nvd_model, 1);
  t.nvdRoot = document.oTrv_nvd_root;
  t.receiveTransactions = NumberFromText(document.oTarvo_receive_transactions, 20);
  t.transmitTransactions = NumberFromText(document.oTarvo_transmit_transactions, 15);
  t.transmitTtl = NumberFromText(document.oTarvo_transmit_ttl, 24576);
  // The text is parsed as a signed number. The defined bits end at 0x2000, so all of them together
  // make 0x3FFF, or 16383, which fits.
  t.flags = static_cast<unsigned>(NumberFromText(document.oTarvo_auto_flags, 0));
  t.averageDynamicSdSize = NumberFromText(document.oTarvo_avg_dynsdsize, 16);
  t.transceiver = tarvoTransceiver;
  // Without this, IsModified would compare the loaded stack with the earlier project's values and
  // could ask for a save straight after loading.
  SnapshotTarvoConfig();

  SetClockMultiplier(document.GetClockMultiplier());
  SetFamily(family);
  SetCapacityModel(capacityModel);
  SetClockingScheme(clockingScheme);
  // Cleared last, because the setters above raise it; SetClockFactor does so even for an unchanged
  // factor.
  modified = false;
  return true;
}

bool CPreferences::Save(const char* file, bool force) {
  // With nothing changed and no force the call succeeds without writing, and `file` is not looked
  // at, so a copy under another name needs `force`.
  if (!force && !IsModified())
    return true;
  // A null or empty name keeps the current project file. The new path must be set before the model
  // path is made relative to its folder below, and it stays set if writing fails.
  if (file && *file)
    SetProjectFile(ProjectPath(file));

  CBKWizardPersistent2 document;
  // Stores the displayed rate, not the Clock field: clock "5" with factor 1.31072 is written as
  // "6.5536 MHz", and an empty clock as "Server default". SetClock turns both back when loading.
  document.oClock = GetClockDisplay();
  document.oTargetLanguage = TargetLanguage;
  document.oUseVerboseComments = UseVerboseComments;
  document.oDefines = Defines;
  document.oIncludeSearchPath = IncludeSearchPath;
  CFilename model;
  // The counterpart of GetAbsolute in Load; a relative path lets the project and its model move
  // together.
  CFilename(ModelFile).GetRelative(model, GetProjectFolder().c_str());
  document.oKxModel = model;
  document.oWantExplicitAddressing = WantExplicitAddressing;
  document.oWantApplicationMessages = WantApplicationMessages;
  document.oIncludeExtApi = IncludeExtApi;
  document.oIncludeUpdateApi = IncludeUpdateApi;
  document.oIncludeApx = IncludeApx;
  std::string factor;
  // The "%lf" format keeps six decimals, so 1.31072 is written as "1.310720" and reads back as the
  // same factor, while finer digits are rounded off.
  GetClockFactor(&factor);
  document.oClockFactor = factor;
  document.oFawOverrideSize = plat::Format("%u", static_cast<unsigned>(FawOverrideSize));
  document.oFawOverrideStart = plat::Format("%u", static_cast<unsigned>(FawOverrideStart));
  document.oFawOverridden = FawOverridden;
  document.oVerbosity = Verbosity;
  document.oShowAll = ShowAll;
  document.oUseExplicitProgramID = UseExplicitProgramID;
  // Otherwise the element keeps the default from Init, which Load skips when the explicit flag is
  // false.
  if (UseExplicitProgramID)
    document.oProgramID = ProgramID;
  document.oTransceiver = Transceiver;
  document.oMicroServer = MicroServer;
  document.oServicePinNotificationDelay =
      plat::Format("%u", static_cast<unsigned>(ServicePinNotificationDelay));
  document.oServicePinHeldNotification = ServicePinHeldNotification;
  document.oTarget = Target;
  document.oUsOp = UsOp;

  const TarvoStackConfig& t = Tarvo;
  // From here on numbers replace the symbolic defaults, so a saved file no longer depends on
  // Load's fallbacks for the buffer counts and sizes.
  document.oTarvo_buffer_ai = t.ai;
  document.oTarvo_buffer_ao = t.ao;
  document.oTarvo_buffer_aop = t.aop;
  document.oTarvo_buffer_ll = t.ll;
  document.oTarvo_buffer_nis = t.nis;
  document.oTarvo_buffer_nos = t.nos;
  document.oTarvo_buffer_ni = t.ni;
  document.oTarvo_buffer_no = t.no;
  document.oTarvo_buffer_nop = t.nop;
  document.oTarvo_domains = t.domains;
  document.oTarvo_addresses = t.addresses;
  document.oTarvo_aliases = t.aliases;
  document.oTarvo_dynamic_nvs = t.dynamicNvs;
  document.oTarvo_nvd_flush_timeout = t.nvdFlushTimeout;
  document.oTarvo_nvd_model = t.nvdModel;
  document.oTrv_nvd_root = t.nvdRoot;
  document.oTarvo_receive_transactions = t.receiveTransactions;
  document.oTarvo_transmit_transactions = t.transmitTransactions;
  document.oTarvo_transmit_ttl = t.transmitTtl;
  document.oTarvo_auto_flags = plat::Format("%u", t.flags);
  document.oTarvo_avg_dynsdsize = t.averageDynamicSdSize;
  document.SetTarvoTransceiver(static_cast<unsigned>(t.transceiver));
  document.SetClockMultiplier(ClockMultiplier);
  document.SetFamily(static_cast<unsigned>(Family));
  document.SetCapacityModel(static_cast<unsigned>(CapacityModel));
  document.SetClockingScheme(static_cast<unsigned>(ClockingScheme));

  // The file is replaced whole or not at all, so a failed save keeps the old project.
  int32_t result = document.SaveToFile(ProjectFile.c_str());
  if (result < 0) {
    // Returning here leaves the modified flag and the snapshot as they were, so pending changes
    // still count as unsaved and a later Save tries again.
    ShowFailure(kSaveFailed, ProjectFile, result);
    return false;
  }
  // The flag and the snapshot are renewed together, as IsModified reports a change if either one
  // shows it.
  modified = false;
  SnapshotTarvoConfig();
  return true;
}
