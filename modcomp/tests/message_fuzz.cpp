// The message formatter under libFuzzer: any text as the format, with a text and a number as
// inserts, must stay inside its buffer and read no insert that was not passed.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "modcomp/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  // The first byte chooses the inserts and the buffer size, the rest is the format.
  uint8_t choice = data[0];
  std::string format(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string text(choice & 0x3F, 'x');
  MsgInsert a = choice & 0x40 ? MsgInsert(text.c_str()) : MsgInsert(-12345);
  MsgInsert b = choice & 0x80 ? MsgInsert() : MsgInsert(text.c_str());
  size_t room = 1 + (choice % 40);
  std::string out(room + 8, '\x7F');
  size_t used = FormatMessageText(out.data(), room, format.c_str(), a, b);
  if (used >= room || out[used] != 0 || out[room] != '\x7F')
    __builtin_trap();
  return 0;
}
