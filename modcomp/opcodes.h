// The instruction table of the chip's stack machine: one row per opcode 0 to 224, read by the
// expression folder (which instructions commute) and by the chip back end (sizes, stack effects,
// templates).
#pragma once
#include <stdint.h>

constexpr int kOpcodeCount = 225;       // opcodes 0 to 224; the tree-only codes follow them
constexpr uint16_t kNoPattern = 0xFFFF; // a row without an optimizer pattern

/// Bits of an instruction's property word.
enum OpcodeProperty : uint16_t {
  OPP_COMMUTATIVE = 0x0001, // the two operands may be exchanged
};

/// One row of the instruction table.
struct OpcodeDescriptor {
  /// Bits 0-3 operand format, 4-6 operand kind, 7-9 size in bytes, bit 10 pushes (clear: pops),
  /// 11-13 the bytes pushed or popped, 14-15 the width of the value left (0 none, 1 byte,
  /// 2 word, 3 byte and word).
  uint16_t descriptor;
  uint16_t properties; // OpcodeProperty and the optimizer's bits
  uint16_t pattern;    // the optimizer's pattern index, or kNoPattern
  const char* text;    // the assembly template; null for opcodes 0 and 1
};

/// Indexed by opcode; keep the rows in opcode order.
extern const OpcodeDescriptor kOpcodeTable[kOpcodeCount];

/// True when the code is an instruction whose operands may be exchanged.
inline bool IsCommutative(uint32_t code) {
  return code < kOpcodeCount && (kOpcodeTable[code].properties & OPP_COMMUTATIVE) != 0;
}
