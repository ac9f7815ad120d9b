// The calculator's entries found in the library of that name, loaded as the builders load it,
// for its callers and its own tests.
#pragma once
#include <string>

#include "outside/evalcore/evalcore.h"
#include "platform/dynamic_library.h"

struct EvalcoreLibrary {
  /// Loads "evalcore" for the binary that contains `asker` and finds every entry in it.
  explicit EvalcoreLibrary(const void* asker) {
    if (!lib.Open("evalcore", asker)) {
      complete = false;
      missing = lib.Error();
      return;
    }
    Find(getByName, "GetTransceiverByName");
    Find(setDivider, "SetMinorClockDivider");
    Find(commClock, "GetEffectiveCommClock");
    Find(commCnfg, "GetCommCnfg");
    Find(rawData, "GetRawXcvrData");
    Find(prioritySlots, "GetPrioritySlots");
    Find(gpData, "GetXcvrGpData");
    Find(dispose, "DisposeTransceiver");
    Find(errorText, "GetEvalErrorText");
  }
  template <class Entry> void Find(Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(lib.FindOwnSymbol(name));
    if (!entry && complete) {
      complete = false;
      missing = lib.Path() + " has no entry " + name;
    }
  }

  plat::DynamicLibrary lib;
  bool complete = true; // the library and all its entries were found
  std::string missing;  // why not, when they were not
  decltype(&GetTransceiverByName) getByName = nullptr;
  decltype(&SetMinorClockDivider) setDivider = nullptr;
  decltype(&GetEffectiveCommClock) commClock = nullptr;
  decltype(&GetCommCnfg) commCnfg = nullptr;
  decltype(&GetRawXcvrData) rawData = nullptr;
  decltype(&GetPrioritySlots) prioritySlots = nullptr;
  decltype(&GetXcvrGpData) gpData = nullptr;
  decltype(&DisposeTransceiver) dispose = nullptr;
  decltype(&GetEvalErrorText) errorText = nullptr;
};
