// The external interface of a Dorv device: fixed node and transceiver values, the model's
// counts, and what the platform's capability bits let through.
#include "builder/common/helpers.h"
#include "builder/model/xif_file.h"
#include "builder/service/builder_console.h"

namespace {

// Capability bits of the Dorv target.
constexpr unsigned kCpFiles = 0x1;     // configuration-property files are carried
// Decides cells 2 and 4 of row 1: without this bit both are 0.
constexpr unsigned kMessageTags = 0x2; // message tags are carried

// 14 numbers for cells 0 to 13 of row 2; the cells after them keep what they held.
constexpr const char* kRow2 = "128 5 128 0 0 0 0 15 5 8 0 10 10000000 1";
constexpr const char* kRow3 = "1 7 1 1 4 4 4 15 200 0";
constexpr const char* kRow4 = "78125 0 0 0 0 0 164 0 0 0 0 0";
constexpr const char* kRow5 = "90 0 240 0 0 0 40 40 0 5 8 5 12 14 15";

} // namespace

// Works on the model in place: a cell not set here keeps the value it was read with. The console
// must already be set, since the closing trace goes through it.
bool CXifFile::CreateForDorv(const CXifFile& bf2, CPreferences*, int nvCount, int bindableTags,
                             unsigned capabilities) {
  const bool tags = (capabilities & kMessageTags) != 0;
  major = 4;
  minor = 402;

  // The position is the cell number, so an entry added or dropped shifts all later ones. Cell 22
  // caps the network variables: 5000 become 4096, 100 stay 100. Cell 34 takes bindableTags even
  // without the message-tag bit.
  const int cells[] = {2,
                       15,
                       tags ? 1 : 0,
                       0, // cell 3, the network variables, stays as the compiler counted them
                       tags ? Max(15, bindableTags) : 0,
                       EncodeBufferCount(3),
                       EncodeBufferCount(3),
                       EncodeBufferCount(1),
                       EncodeBufferCount(1),
                       EncodeBufferCount(3),
                       EncodeBufferCount(3),
                       EncodeBufferSize(255),
                       EncodeBufferSize(255),
                       EncodeBufferSize(255),
                       EncodeBufferSize(255),
                       3,
                       0,
                       16,
                       0,
                       1,
                       1,
                       64,
                       Min(4096, nvCount),
                       0,
                       1,
                       3,
                       193,
                       0,
                       0,
                       0,
                       0,
                       0,
                       2,
                       15,
                       bindableTags,
                       0,
                       0,
                       0,
                       0,
                       2,
                       1,
                       0,
                       0};
  static_assert(sizeof cells / sizeof cells[0] == 43, "row 1 of a version 4 file has 43 cells");
  // Cell 3 is skipped, so the 0 at its place in the table is never stored.
  for (size_t i = 0; i < 43; ++i)
    if (i != 3)
      rows[0][i].Set(cells[i]);

  SetRowValues(rows[1], kRow2);
  if (major * 1000 + minor > 4401)
    rows[1][13].Set(1);
  SetRowValues(rows[2], kRow3);
  SetRowValues(rows[3], kRow4);
  SetRowValues(rows[4], kRow5);

  // A model passed as its own bf2 already holds these lists. Otherwise the value bytes are
  // replaced in any case, the file records only with bit 0x1; without it the model's own records
  // stay.
  if (&bf2 != this) {
    if (capabilities & kCpFiles)
      fileRecords = bf2.fileRecords;
    nvvalBytes = bf2.nvvalBytes;
  }
  console->trace("External interface data created (%s)", "ok");
  return true;
}
