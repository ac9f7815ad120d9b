// CFileAccessPrefs: how network tools reach the device's configuration-property files (file
// transfer, direct memory files, or not at all), checked against the device's network
// variables and the micro server's firmware, with the direct-memory-file window.
#pragma once
#include "builder/model/kxt.h"

class CBuilderConsole;
class CPreferences;
class CSymbolTable;

class CFileAccessPrefs {
public:
  enum AccessMethod { methodUndecided = 0, methodNone = 1, methodDirectMemory = 2, methodFtp = 3 };
  enum Direction { directionInput = 0, directionOutput = 1, directionEither = 2 };
  /// The firmware number that stands for no micro-server firmware.
  static constexpr unsigned kNoFirmware = 128;

  CFileAccessPrefs() = default;
  CFileAccessPrefs(const CFileAccessPrefs&) = default;
  CFileAccessPrefs& operator=(const CFileAccessPrefs&) = default;
  virtual ~CFileAccessPrefs();

  /// Decides the access method; false, with the reason reported, when the device's variables
  /// or the firmware do not fit it.
  bool Evaluate(CBuilderConsole* console, CPreferences* preferences, CKxt* kxt,
                CSymbolTable* symbols, unsigned firmware, bool directMemoryFilesAllowed);

  int GetAccessMethod() const { return accessMethod; }
  unsigned GetWindowStart() const { return windowStart; }
  unsigned GetWindowSize() const { return windowSize; }
  const CKxt::CNv& GetAddressNv() const { return addressNv; }
  unsigned GetRequiredSpace() const { return requiredSpace; }
  void SetRequiredSpace(unsigned space) { requiredSpace = space; }
  /// The data length of FILE record i (0 to 4); 0 outside that range.
  int GetFileSize(int i) const { return i >= 0 && i < 5 ? fileSizes[i] : 0; }
  void SetFileSize(int i, int size) {
    if (i >= 0 && i < 5)
      fileSizes[i] = size;
  }
  bool GetForwarding() const { return forwarding; }

  /// The first variable of the type (in any case), the self-documentation prefix when given
  /// and the direction; `out` holds each variable looked at, so the match or the last one.
  static bool FindNvOfType(CBuilderConsole* console, CKxt* kxt, CKxt::CNv& out,
                           const char* typeName, const char* selfDocPrefix, int direction);
  /// A symbol's value; a missing required one is reported.
  static bool GetSymbol(CBuilderConsole* console, CSymbolTable* symbols, const char* name,
                        unsigned& out, bool required);

private:
  int accessMethod = methodUndecided;
  bool forwarding = false;       // the micro server forwards the window's accesses to the host
  unsigned windowStart = 0xA100; // first address of the direct-memory-file window
  unsigned windowSize = 0x2E00;  // its size in bytes
  unsigned requiredSpace = 0;    // what the files and the file directory need
  CKxt::CNv addressNv;           // the SNVT_address output found
  CKxt::CNv fileRequestNv;       // the SNVT_file_req input found
  CKxt::CNv fileStatusNv;        // the SNVT_file_status output found
  int fileSizes[5] = {};         // data lengths of the first five FILE records
};
