// The external interface of a Brevik device: the compiler's .bif merged with the micro server's
// own interface file, the standard transceiver, the communication parameters and the server's
// network-management symbols.
#include <cstdint>

#include "builder/codegen/code_generator.h"
#include "builder/common/symbol_table.h"
#include "builder/model/xif_file.h"
#include "builder/project/preferences.h"
#include "builder/project/std_transceiver.h"
#include "builder/service/builder_console.h"

namespace {

constexpr unsigned kStrNotABif = 42;
constexpr int kStandardInputClock = 10000000;  // Hz, the standard clock factor
constexpr int kAlternateInputClock = 13107200; // Hz, the clocks derived from 6.5536 MHz

/// The network-management version and capabilities the server's symbols declare: version 1
/// and no capabilities unless all three symbols are there, and then without the mask's bits.
void NetworkManagement(CSymbolTable* symbols, unsigned& version, unsigned& capabilities) {
  unsigned mask = 0;
  version = 1;
  capabilities = 0;
  // The look-ups stop at the first symbol that is missing.
  if (symbols && symbols->GetValue("_const_mask", mask) &&
      symbols->GetValue("_nm_version", version) &&
      symbols->GetValue("_nm_capabilities", capabilities)) {
    version &= ~mask;
    capabilities &= ~mask;
  }
}

} // namespace

bool CXifFile::Merge(CCodeGenerator* generator, const CXifFile& server, const CXifFile& bf2,
                     CPreferences* preferences, CStdTransceiver* transceiver, int clockCode,
                     int nvCount, CSymbolTable* symbols) {
  uint8_t comm[16];
  generator->GetCommParameters(comm);
  if (!isInterfaceFile)
    throw CKawException(kawMergeTarget, kStrNotABif, path.c_str());
  major = 4;
  minor = 402;

  Row& row1 = rows[0];
  const Row& serverRow1 = server.rows[0];
  row1[0].Set(2);
  row1[1].Set(serverRow1[1].Get());
  row1[3].Set(nvCount);
  CopyCells(row1, serverRow1, 5, 14);
  row1[15].Set(6);
  row1[16].Set(0);
  CopyCells(row1, serverRow1, 17, 21);
  row1[22].Set(row1[3].Get());

  // The later cells come from a server file of version 4.2 or above, as far as its version
  // has them.
  const bool newer = server.major > 4;
  if (newer || (server.major == 4 && server.minor >= 2)) {
    minor = 2;
    CopyCells(row1, serverRow1, 23, 38);
    if (newer || server.minor >= 3)
      CopyCells(row1, serverRow1, 39, 40);
    if (newer || server.minor >= 400)
      CopyCells(row1, serverRow1, 41, 41);
  }
  const int defaults23[] = {0, 0, 2, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 9; ++i)
    SetIfUnmodified(row1[23 + i], defaults23[i]);
  row1[32].Set(row1[0].Get());
  row1[33].Set(row1[1].Get());
  row1[34].Set(row1[4].Get());
  for (int i = 35; i <= 38; ++i)
    SetIfUnmodified(row1[i], 0);
  unsigned version = 0, capabilities = 0;
  NetworkManagement(symbols, version, capabilities);
  row1[39].Set(static_cast<int>(version));
  row1[40].Set(static_cast<int>(capabilities));
  SetIfUnmodified(row1[41], 0);
  row1[42].Set(0);

  Row& row2 = rows[1];
  const Row& serverRow2 = server.rows[1];
  CopyCells(row2, serverRow2, 0, 11);
  row2[1].Set(clockCode);
  row2[12].Set(preferences->IsStandardClockFactor() ? kStandardInputClock : kAlternateInputClock);
  row2[13].Set(serverRow2[13].IsSet(true) ? serverRow2[13].Get() : 0);

  CStdTransceiver& x = *transceiver;
  const int row3[] = {1,
                      x.GetStdId(),
                      1,
                      x.GetCommType(),
                      x.GetCommRate(),
                      x.GetMaxPriority(),
                      x.GetMinClockId(),
                      x.GetAvgPacketSize(),
                      x.GetOscAccuracy(),
                      x.GetOscWakeup()};
  const int row4[] = {x.GetChannelBitRate(),
                      x.GetAltBitRate(),
                      x.GetXcvrCntrlsPream(),
                      x.GetWakeupPinDir(),
                      x.GetAllowNodeOverride(),
                      comm[9],
                      comm[10],
                      comm[11],
                      comm[12],
                      comm[13],
                      comm[14],
                      comm[15]};
  const int row5[] = {x.GetRcvStartDelay(),
                      x.GetRcvEndDelay(),
                      x.GetIndeterminateTime(),
                      x.GetMinInterpacket(),
                      x.GetPreamble(),
                      x.GetTurnaround(),
                      x.GetMissedPreamble(),
                      x.GetPacketQual(),
                      1,
                      clockCode,
                      comm[2],
                      comm[3],
                      comm[4],
                      comm[5],
                      comm[6]};
  auto setRow = [](Row& row, const auto& values) {
    size_t cell = 0;
    for (int value : values)
      row[cell++].Set(value);
  };
  setRow(rows[2], row3);
  setRow(rows[3], row4);
  setRow(rows[4], row5);

  if (&bf2 != this) {
    fileRecords = bf2.fileRecords;
    nvvalBytes = bf2.nvvalBytes;
  }
  console->trace("Sucessfully merged external interface data.");
  return true;
}
