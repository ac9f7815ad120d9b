// The code-generator state: defaults, the per-mode limits and the node resources.
#include "modcomp/codegen.h"

#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

/// Limits by deciding mode; the mode bits are tested in this order and N alone takes the last.
struct ModeLimits {
  uint32_t mode;
  uint16_t nvMaximum, aliasMaximum, fbMaximum;
  uint32_t codeSizeLimit;
  uint16_t msgTagCapacity, bindableTagLimit;
};
const ModeLimits kModeLimits[] = {{MODE_E, 32, 32, 254, 12288, 15, 15},
                                  {MODE_L, 4, 4, 4, 0, 15, 15},
                                  {MODE_S, 254, 127, 254, 0, 15, 15},
                                  {MODE_F, 4096, 4096, 254, 0, 4096, 254},
                                  {0, 254, 127, 254, 0, 15, 15}};

} // namespace

void InitCodegenState() {
  CodegenState& cg = gState.codegen;
  cg = CodegenState{};
  cg.msgTagCapacity = 15;
  cg.bindableTagLimit = 15;
  cg.addressTableSize = 15;
  for (const ModeLimits& row : kModeLimits) {
    if (row.mode && !(gState.session.mode & row.mode))
      continue;
    cg.nvMaximum = row.nvMaximum;
    cg.aliasMaximum = row.aliasMaximum;
    cg.fbMaximum = row.fbMaximum;
    cg.codeSizeLimit = row.codeSizeLimit;
    cg.msgTagCapacity = row.msgTagCapacity;
    cg.bindableTagLimit = row.bindableTagLimit;
    break;
  }
}

void ComputeNodeResources() {}

int32_t CodegenState::*const kCodegenWords[kCodegenOptionCount] = {
    &CodegenState::nosiofar,
    &CodegenState::noshiftopt,
    &CodegenState::no16bitstkfn,
    &CodegenState::nofastcompare,
    &CodegenState::noptropt,
    &CodegenState::optimizerOff,
    &CodegenState::expandStatements,
    &CodegenState::expandStatements3,
    &CodegenState::experimentalCompression,
    &CodegenState::nullStatementsOn,
    &CodegenState::readOnlyCpsInData,
    &CodegenState::cpTemplateInData,
    &CodegenState::cpValueFilesUninit,
    &CodegenState::externalCpTemplate,
    &CodegenState::cpFamilySpaceOptimization,
    &CodegenState::noCpTemplateCompression,
    &CodegenState::cpTemplateOffchip,
    &CodegenState::cpValueFilesOffchip,
    &CodegenState::useI2cVersion1};
const uint16_t kBufferCountTable[16] = {0, 0, 1, 2, 3, 5, 7, 11, 15, 23, 31, 47, 63, 95, 127, 191};
const uint16_t kBufferSizeTable[16] = {0,  0,  20, 21, 22, 24,  26,  30,
                                       34, 42, 50, 66, 82, 114, 146, 210};
bool FindCodeAtLeast(const uint16_t*, uint8_t*, uint8_t, uint8_t, unsigned) {
  return false;
}
bool EncodeBufferCount(unsigned, uint8_t*) {
  return false;
}
bool EncodePriorityBufferCount(unsigned, uint8_t*) {
  return false;
}
bool EncodeBufferSize(unsigned, uint8_t*) {
  return false;
}
void PackNodeConfigBytes(uint8_t*) {}
void AsmPutc(int) {}
void AsmPuts(const char*) {}
void AsmPuts2(const char*, const char*) {}
void AsmPrintHex(unsigned) {}
void AsmPutsHex(const char*, unsigned) {}
void AsmDataByte(unsigned) {}
void AsmCommaHex(unsigned) {}
void AsmPrintf(const char*, ...) {}
void AsmPatchHexByte(long, unsigned) {}
void AsmPatchText(long, const char*) {}
const char* FormatHex(unsigned, char buffer[8]) {
  buffer[0] = 0;
  return buffer;
}
