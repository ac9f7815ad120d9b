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
