// The file-access decision.
#include "builder/model/file_access_prefs.h"

#include "builder/common/symbol_table.h"
#include "builder/project/preferences.h"
#include "builder/service/builder_console.h"
#include "platform/strings.h"

namespace {

// Strings and message codes of the decision.
constexpr unsigned kStrNeedAccess = 60, kStrDmfNoFiles = 74, kStrMissingSymbol = 78,
                   kStrExclusive = 108, kStrNoForwarding = 109, kStrPartialFtp = 110,
                   kStrFtpNoFiles = 112, kStrWindowRange = 143, kStrWindowLarge = 144;
constexpr int kErrMissingSymbol = 40, kErrNeedAccess = 46, kErrExclusive = 47,
              kErrNoForwarding = 48, kErrPartialFtp = 49, kErrWindowRange = 61,
              kWarnWindowLarge = 4024, kInfoFtpNoFiles = 8001, kInfoDmfNoFiles = 8006;

constexpr unsigned kAddressRange = 0x10000;
constexpr unsigned kLargeWindow = 0xC000; // 48 KB

} // namespace

CFileAccessPrefs::~CFileAccessPrefs() = default;

bool CFileAccessPrefs::FindNvOfType(CBuilderConsole*, CKxt* kxt, CKxt::CNv& out,
                                    const char* typeName, const char* selfDocPrefix,
                                    int direction) {
  // `out` ends as the variable found, or as the last one looked at when none is; it is copied
  // once, not for each variable looked at.
  for (const CKxt::CNv& nv : kxt->nvs) {
    if (!plat::EqualsNoCase(nv.typeName.Get(), typeName))
      continue;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (selfDocPrefix && nv.selfDoc.Get().rfind(selfDocPrefix, 0) != 0)
      continue;
    bool output = nv.output.Get();
    // With directionInput the inner comparison is false, so only a variable whose output flag is
    // false passes; directionEither skips the flag.
    if (direction == directionEither || output == (direction == directionOutput)) {
      out = nv;
      return true;
    }
  }
  // Without a match the last variable is copied, and an empty list leaves out untouched, so only
  // the return value tells whether out is a match.
  if (!kxt->nvs.IsEmpty())
    out = kxt->nvs.GetTail();
  return false;
}

bool CFileAccessPrefs::GetSymbol(CBuilderConsole* console, CSymbolTable* symbols, const char* name,
                                 unsigned& out, bool required) {
  // A failed look-up leaves out alone, so whatever the caller put there beforehand serves as the
  // default.
  if (symbols->GetValue(name, out))
    return true;
  if (required)
    console->error(kErrMissingSymbol, kStrMissingSymbol, name);
  return false;
}

// The cases are tested in order: conflicts and missing variables first, then direct memory files,
// then file transfer. The returns before the window is worked out leave accessMethod as it was,
// even those that return true because there are no files to reach.
bool CFileAccessPrefs::Evaluate(CBuilderConsole* console, CPreferences* preferences, CKxt* kxt,
                                CSymbolTable* symbols, unsigned firmware,
                                bool directMemoryFilesAllowed) {
  const int properties = kxt->cps.GetCount();
  const bool address =
      FindNvOfType(console, kxt, addressNv, "SNVT_address", nullptr, directionOutput);
  const bool request =
      FindNvOfType(console, kxt, fileRequestNv, "SNVT_file_req", nullptr, directionInput);
  const bool status =
      FindNvOfType(console, kxt, fileStatusNv, "SNVT_file_status", nullptr, directionOutput);

  if (address) {
    if (request && status) {
      console->error(kErrExclusive, kStrExclusive);
      return false;
    }
    if (properties == 0) {
      console->info(kInfoDmfNoFiles, kStrDmfNoFiles);
      return true;
    }
  }
  if (!address && directMemoryFilesAllowed && !request && !status && properties > 0) {
    console->error(kErrNeedAccess, kStrNeedAccess);
    return false;
  }

  if (directMemoryFilesAllowed && address) {
    bool result = true;
    forwarding = false;
    const bool server = symbols && firmware != kNoFirmware;
    if (server) {
      unsigned mask = 0, forwardingWord = 0;
      // The mask is required and reported when missing. The second forwarding symbol is looked up
      // only when the first is absent, and either one will do.
      bool good =
          GetSymbol(console, symbols, "_const_mask", mask, true) &&
          (GetSymbol(console, symbols, "_direct_memory_forwarding", forwardingWord, false) ||
           GetSymbol(console, symbols, "_memory_forwarding", forwardingWord, false));
      // Both are optional: a missing symbol keeps the member's present value, at first 0xA100 and
      // 0x2E00.
      GetSymbol(console, symbols, "_file_access_window_start", windowStart, false);
      GetSymbol(console, symbols, "_file_access_window_size", windowSize, false);
      // The bits set in the mask are cleared from the size, as they are from the forwarding word
      // below; a mask of 0xFF would turn 0x2E80 into 0x2E00.
      windowSize &= ~mask;
      forwarding = good && (forwardingWord & ~mask) != 0;
      result = good;
    } else {
      // The host itself serves the window: all of the address range but its ends.
      forwarding = true;
      // 1 + 0xFFFE is 0xFFFF, the largest sum that the range check below accepts.
      windowStart = 1;
      windowSize = 0xFFFE;
    }
    if (!forwarding) {
      console->error(kErrNoForwarding, kStrNoForwarding, firmware);
      return false;
    }
    // An override of 0 means none. Overrides replace the values before the range check, so they
    // are checked too.
    if (preferences->GetFawOverrideSize() != 0)
      windowSize = static_cast<unsigned>(preferences->GetFawOverrideSize());
    if (preferences->GetFawOverrideStart() != 0)
      windowStart = static_cast<unsigned>(preferences->GetFawOverrideStart());
    // The sum is formed in 64 bits so that a large size cannot wrap round to a small one. 0xA100 +
    // 0x2E00 = 0xCF00 passes; a sum of exactly 0x10000 is refused.
    if (static_cast<unsigned long long>(windowStart) + windowSize >= kAddressRange) {
      console->error(kErrWindowRange, kStrWindowRange);
      result = false;
    }
    if (server && windowSize > kLargeWindow)
      console->warning(kWarnWindowLarge, kStrWindowLarge, windowSize, kLargeWindow / 1024);
    accessMethod = methodDirectMemory;
    return result;
  }

  // Exactly one of the pair was found, and the message names the one that is missing.
  if (request != status) {
    console->error(kErrPartialFtp, kStrPartialFtp, request ? "nvoFileStat" : "nviFileReq");
    return false;
  }
  if (request && status && properties == 0) {
    console->info(kInfoFtpNoFiles, kStrFtpNoFiles);
    return true;
  }
  accessMethod = properties > 0 ? methodFtp : methodNone;
  return true;
}
