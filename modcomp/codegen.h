// The code-generator state: the device being compiled, its node configuration and its limits.
#pragma once
#include <stdint.h>

/// The record of the device being compiled; InitCodegenState clears and sets it up.
struct CodegenState {
  int32_t expandStatements;     // option expandstatements; also pragma codegen
  int32_t optimizerOff;         // the chip-mode optimizer's off switch (option optimization)
  int32_t optimizationByOption; // option optimization was given
  uint8_t programId[8];         // the node's program ID
  bool programIdSet;            // a program ID was given
  bool standardProgramId;       // its first nibble is 8 or 9
  uint16_t nvMaximum;           // network variables the mode allows
  uint16_t aliasMaximum;        // aliases the mode allows
  uint16_t fbMaximum;           // functional blocks the mode allows
  uint32_t codeSizeLimit;       // 0 = none
  uint32_t codeSize;            // generated code size
  uint16_t msgTagCapacity;      // message tags the mode allows
  uint16_t bindableTagLimit;    // bindable message tags the mode allows
  uint8_t addressTableSize;     // default address-table size
};

/// Clears the record and sets the defaults and the limits of the current mode.
void InitCodegenState();
