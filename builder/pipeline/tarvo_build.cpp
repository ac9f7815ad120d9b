// The Tarvo pipeline: the Tarvo transceiver, the compile, the stack configuration derived from
// the model where the wizard gave none, its checks, the external interface made from scratch,
// and the generated framework.
#include <unistd.h>

#include <string>

#include "builder/codegen/code_generator.h"
#include "builder/common/helpers.h"
#include "builder/common/string_enum.h"
#include "builder/model/file_access_prefs.h"
#include "builder/model/kxt.h"
#include "builder/model/xif_file.h"
#include "builder/pipeline/builder.h"
#include "builder/pipeline/compiler_driver.h"
#include "builder/project/preferences.h"
#include "builder/project/targets.h"
#include "builder/service/build_configuration.h"
#include "builder/service/builder_console.h"
#include "cmdengine/vyn_exception.h"
#include "platform/strings.h"

namespace {

// Messages of the Tarvo pipeline.
constexpr int kErrNoTarvoXcvr = 15, kErrTooManyNvs = 59, kErrAddresses = 60, kErrBufferSpace = 62,
              kWarnFewAddresses = 4023, kWarnChannel = 4025, kWarnUnused = 4026, kInfoUnused = 8005;
constexpr unsigned kStrNoTarvoXcvr = 167, kStrTooManyNvs = 140, kStrAddresses = 141,
                   kStrFewAddresses = 142, kStrChannel = 145, kStrBufferSpace = 146,
                   kStrUnused = 147;

constexpr unsigned kCapability7900 = 0x40; // the target offers the 7900 transceiver
constexpr unsigned kMaxNvs = 4096;         // static and dynamic network variables together
constexpr unsigned kTpFt10Channel = 4;     // the channel type a Tarvo device is on

/// The default of a buffer value by transceiver and model size; a model is small when it has no
/// message tags and only standard network-variable types.
struct BufferDefault {
  // The bit in the configuration's flags that marks this field as given explicitly; when it is
  // set, the default is not applied.
  unsigned given;
  int TarvoStackSettings::*field;
  // The transceiver picks the pair of columns and the model size the column within it, so a new
  // row must keep the order 7708 small, 7708 other, 7900 small, 7900 other.
  int small7708, other7708, small7900, other7900;
};

using T = TarvoStackSettings;
// Only ni, no and nop depend on the transceiver, and only for models that are not small. With nis
// and nos at 255, the 7708 defaults then need (1 + 1) * 255 + 2 * 255 = 1020 in
// CheckTarvoBufferSpace, where the 7900 defaults need (3 + 3) * 255 + 11 * 255 = 4335.
constexpr BufferDefault kBufferDefaults[] = {
    {T::kAi, &T::ai, 5, 5, 5, 5},         {T::kAo, &T::ao, 5, 5, 5, 5},
    {T::kAop, &T::aop, 1, 1, 1, 1},       {T::kLl, &T::ll, 2, 2, 2, 2},
    {T::kNis, &T::nis, 66, 255, 66, 255}, {T::kNos, &T::nos, 66, 255, 66, 255},
    {T::kNi, &T::ni, 11, 2, 11, 11},      {T::kNo, &T::no, 3, 1, 3, 3},
    {T::kNop, &T::nop, 3, 1, 3, 3},
};

/// Stores the value unless the field was given explicitly.
void SetDefault(TarvoStackConfig& config, unsigned given, int TarvoStackSettings::*field,
                unsigned value) {
  if (!(config.flags & given))
    config.*field = static_cast<int>(value);
}

// Counts a negative setting or statistic as 0, because a plain cast would turn -1 into a huge
// unsigned number and upset the sums and comparisons below.
unsigned U(int value) {
  return value < 0 ? 0u : static_cast<unsigned>(value);
}

} // namespace

// Turns the transceiver's text into 7708 or 7900, or 0 when the text is unknown or names a 7900
// the target does not offer. An empty or default text takes the 7900 wherever it is offered.
// BuildTarvo reports the 0 as an error.
int CBuilder::TarvoTransceiver(const std::string& text, unsigned capabilities) {
  const bool offers7900 = (capabilities & kCapability7900) != 0;
  if (text.empty() || plat::EqualsNoCase(text, "default") || text == "TP/FT-10")
    return offers7900 ? 7900 : 7708;
  if (text == "7708" || plat::EqualsNoCase(text, "TARVO 7708") ||
      plat::EqualsNoCase(text, "TARVO-7708"))
    return 7708;
  if (offers7900 && (text == "7900" || plat::EqualsNoCase(text, "TARVO 7900") ||
                     plat::EqualsNoCase(text, "TARVO-7900")))
    return 7900;
  return 0;
}

int CBuilder::BuildTarvo() {
  const int transceiver =
      TarvoTransceiver(preferences->GetTransceiver(), target ? target->GetCapabilities() : 0);
  if (transceiver == 0) {
    console->error(kErrNoTarvoXcvr, kStrNoTarvoXcvr, preferences->GetTransceiver().c_str());
    return 100;
  }
  // Must be stored before the outputs are processed: ApplyDefaultSystemConfiguration reads it back
  // to choose the buffer defaults.
  preferences->GetTarvoConfig().transceiver = transceiver;

  bool generated = false;
  try {
    CCompilerDriver driver(console, preferences, target);
    if (driver.Compile())
      generated = BuildTarvoFromOutputs();
  } catch (CVynException& e) {
    // A compiler option refused by the driver arrives here too, since CKawException derives from
    // CVynException. The text goes through "%s" so that a percent sign in it is not taken for a
    // format.
    console->error(0, "%s", e.GetText().c_str());
    generated = false;
  } catch (...) {
    CleanIntermediates();
    throw;
  }
  // A failed build leaves no intermediates behind either.
  CleanIntermediates();
  return generated ? 0 : 100;
}

bool CBuilder::BuildTarvoFromOutputs() {
  const std::string bifPath = GetOutputFile(".bif"), bf2Path = GetOutputFile(".bf2"),
                    kxtPath = GetOutputFile(".kxt"), xifPath = GetOutputFile(".xif"),
                    xfbPath = GetOutputFile(".xfb");
  CXifFile bif(console), bf2(console);
  bool ok = ReadInterface(bif, bifPath);
  // The read stands to the left of && so that it runs even when the first file failed; the kxt
  // read below is kept apart for the same reason.
  ok = ReadInterface(bf2, bf2Path) && ok;
  CKxt kxt(console);
  const bool kxtRead = kxt.Read(kxtPath.c_str());
  ok = kxtRead && ok;

  CCodeGenerator* generator = SelectCodeGenerator();
  ok = generator && ok;
  // Runs before the two checks, which read the settings it fills in, and needs the counts of a kxt
  // that was read.
  if (generator && kxtRead)
    ApplyDefaultSystemConfiguration(kxt);
  // The checks report even after one of them failed; only the buffer space stops the chain.
  const bool limits = CheckTarvoNvsAndAddresses(kxt);
  const bool buffers = CheckTarvoBufferSpace();
  ok = ok && limits && buffers;

  const KxtStatistics& statistics = *kxt.GetStatistics();
  bool written = false;
  if (ok)
    written = bif.CreateForTarvo(bf2, preferences, statistics.nvCount, statistics.bindableMts) &&
              bif.Write(xifPath.c_str()) && CreateXfbFile(xifPath, xfbPath);

  // The channel warning does not depend on `ok` and leaves the result as it is.
  unsigned channel = 0;
  if (bif.programId.IsSet(false) && ProgramIdChannel(bif.programId.Get(), channel) &&
      channel != kTpFt10Channel)
    console->warning(kWarnChannel, kStrChannel);

  bool generated = false;
  if (written) {
    CFileAccessPrefs access;
    if (access.Evaluate(console, preferences, &kxt, nullptr, CFileAccessPrefs::kNoFirmware, true) &&
        AccountCpFiles(kxt, access, bif)) {
      GenerationContext context;
      context.console = console;
      context.preferences = preferences;
      context.interfaceModel = &bif;
      context.typeInfo = &kxt;
      context.symbols = nullptr;
      context.fileAccess = &access;
      context.target = target;
      // The generator cannot be null here: `written` requires `ok`, which requires a generator.
      generated = generator->Generate(&context);
    }
  }

  // Verbosity 2 keeps the compiler's outputs; at other values they go whether or not the
  // generation succeeded.
  if (preferences->GetVerbosity() != 2)
    for (const std::string& path : {bifPath, bf2Path, kxtPath})
      unlink(path.c_str());
  return generated;
}

bool CBuilder::CheckTarvoNvsAndAddresses(CKxt& kxt) {
  const TarvoStackConfig& config = preferences->GetTarvoConfig();
  const KxtStatistics& statistics = *kxt.GetStatistics();
  bool ok = true;
  const unsigned total = U(config.dynamicNvs) + U(statistics.nvCount);
  if (total > kMaxNvs) {
    console->error(kErrTooManyNvs, kStrTooManyNvs, kMaxNvs, total);
    ok = false;
  }
  // One address is required as soon as the device has a network variable, static or dynamic.
  const unsigned needed = total >= 1 ? 1 : 0;
  const unsigned addresses = U(config.addresses), bindable = U(statistics.bindableMts);
  // Bindable message tags take addresses of their own, and more of them than there are
  // addresses leaves none: compared without the subtraction, so that it cannot wrap.
  if (addresses < bindable + needed) {
    console->error(kErrAddresses, kStrAddresses, needed + bindable, addresses);
    ok = false;
  } else if (addresses - bindable < total / 10) {
    // With 12 addresses, 3 bindable tags and 100 variables, 9 addresses remain, fewer than 100 /
    // 10, so the warning shows 9 and 100. It does not fail the build.
    console->warning(kWarnFewAddresses, kStrFewAddresses, addresses - bindable, total);
  }
  return ok;
}

bool CBuilder::CheckTarvoBufferSpace() {
  const TarvoStackConfig& config = preferences->GetTarvoConfig();
  // The small-model defaults give (3 + 3) * 66 + 11 * 66 = 1122.
  const unsigned required =
      (U(config.nop) + U(config.no)) * U(config.nos) + U(config.ni) * U(config.nis);
  const unsigned available = U(config.GetBufferSpace());
  if (available < required) {
    console->error(kErrBufferSpace, kStrBufferSpace, available, required - available);
    return false;
  }
  // Cannot wrap, as the shortage has returned above. With nis and nos at 66, 66 or more unused is
  // a warning, 20 to 65 an information, and 19 or less passes silently.
  const unsigned unused = available - required;
  if (unused >= U(config.nis) || unused >= U(config.nos))
    console->warning(kWarnUnused, kStrUnused, unused);
  else if (unused > 19)
    console->info(kInfoUnused, kStrUnused, unused);
  return true;
}

// Fills the settings not given explicitly. The order matters: the addresses are derived from the
// aliases and the transmit transactions from the addresses, each read back from the configuration
// so that an explicit value counts as well.
void CBuilder::ApplyDefaultSystemConfiguration(CKxt& kxt) {
  TarvoStackConfig& c = preferences->GetTarvoConfig();
  const KxtStatistics& s = *kxt.GetStatistics();
  const bool small = s.mtCount == 0 && s.hasUserTypes == 0;
  const bool is7900 = c.transceiver == 7900;
  for (const BufferDefault& d : kBufferDefaults) {
    const int value =
        is7900 ? (small ? d.small7900 : d.other7900) : (small ? d.small7708 : d.other7708);
    SetDefault(c, d.given, d.field, U(value));
  }
  console->trace("application buffer configuration: ai.%u,ao.%u,aop.%u", U(c.ai), U(c.ao),
                 U(c.aop));
  console->trace("link layer buffer configuration: ll.%u", U(c.ll));
  console->trace("transceiver buffer configuration: nis.%u,nos.%u,ni.%u,no.%u,nop.%u", U(c.nis),
                 U(c.nos), U(c.ni), U(c.no), U(c.nop));

  const unsigned dynamic = U(c.dynamicNvs), bindable = U(s.bindableMts);
  // The divisions drop their remainders. With no dynamic and 60 static variables this gives 60 / 3
  // = 20 aliases.
  SetDefault(c, T::kAliases, &T::aliases, Min(dynamic / 2 + U(s.nvCount) / 3, 8192u));
  // Continuing with those 20 aliases, 30 outputs, 6 polled inputs and 2 bindable tags: (6 + 0 + 30
  // + 6) / 3 + 2 = 16 addresses, just above the minimum of 15.
  SetDefault(
      c, T::kAddresses, &T::addresses,
      Max(15u, Min((U(c.aliases) / 3 + dynamic / 2 + U(s.outputNvs) + U(s.polledInputNvs)) / 3 +
                       bindable,
                   4096u)));
  SetDefault(c, T::kDomains, &T::domains, 2);
  // Polled inputs are inputs, so the difference cannot go below zero; guarded all the same.
  const unsigned inputs = U(s.inputNvs) + bindable;
  const unsigned unpolled = inputs > U(s.polledInputNvs) ? inputs - U(s.polledInputNvs) : 0;
  // One transaction for every 20 unpolled inputs: the minimum of 20 holds up to 419 of them, and
  // the limit of 200 is reached at 4000.
  SetDefault(c, T::kReceiveTransactions, &T::receiveTransactions,
             Max(20u, Min(unpolled / 20, 200u)));
  SetDefault(c, T::kTransmitTransactions, &T::transmitTransactions,
             Max(15u, Min(U(s.nonBindableMts) + U(c.addresses), 2500u)));
  console->trace("system configuration: %u domains, %u addresses, %u aliases", U(c.domains),
                 U(c.addresses), U(c.aliases));
  console->trace("system configuration: %u receive transactions, %u transmit transactions",
                 U(c.receiveTransactions), U(c.transmitTransactions));
}
