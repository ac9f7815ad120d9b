// Loads arbitrary bytes as each device-data document: a malformed file must give a result
// code, never a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devdata/dxv_exception.h"
#include "devdata/kestrix_typ.h"
#include "devdata/nexora_ui.h"
#include "devdata/spid_data.h"
#include "devdata/std_xcvr.h"
#include "platform/tests/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plat_test::ScratchFolder scratch; // removed when the fuzzer ends
  static const std::string path = scratch.Path("document.xml");
  if (!scratch.Made())
    std::abort();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    CStdXcvr3 xcvr;
    xcvr.LoadFromFile(path.c_str());
    CKestrixTyp4 chips;
    if (chips.LoadFromFile(path.c_str()) >= 0) {
      for (int i = 0; i < chips.oKestrixModels4.Count(); ++i)
        chips.oClockingSchemes.Find(chips.oKestrixModels4[i]->ClockingScheme());
    }
    CSpidData2 spid;
    spid.LoadFromFile(path.c_str());
    CNexoraUI ui;
    ui.LoadFromFile(path.c_str());
    xcvr.SaveToFile((path + ".out").c_str());
  } catch (CDXVException&) {
    // A typed read of a value that is not a number is the documented report.
  }
  return 0;
}
