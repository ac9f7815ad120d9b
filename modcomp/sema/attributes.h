// The attribute nodes of declarations: the option kinds, the bind-information options and their
// BindInfo, rate estimates, and the option nodes of I/O object declarations.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// Option kinds: the node kind of each option is its keyword's value.
enum OptionKind : uint32_t {
  OPT_KIND_ELLIPSIS = 50,
  OPT_KIND_BAUD = 60,
  OPT_KIND_CLOCKEDGE = 61,
  OPT_KIND_CLOCK = 62,
  OPT_KIND_DED = 63,
  OPT_KIND_INVERT = 64,
  OPT_KIND_KBAUD = 65,
  OPT_KIND_LEVEL = 66,
  OPT_KIND_LONG = 67,
  OPT_KIND_MASTER = 68,
  OPT_KIND_MUX = 69,
  OPT_KIND_KESTRIXWIRE = 70,
  OPT_KIND_NUMBITS = 71,
  OPT_KIND_OUTPUT_PIN = 72,
  OPT_KIND_PULSE = 73,
  OPT_KIND_SELECT = 74,
  OPT_KIND_SHORT = 75,
  OPT_KIND_SINGLE_TC = 76,
  OPT_KIND_SLAVE = 77,
  OPT_KIND_SLAVE_B = 78,
  OPT_KIND_SYNC = 79,
  OPT_KIND_TIMEOUT = 80,
  OPT_KIND_TIMING = 81,
  OPT_KIND_TWOSTOPBITS = 82,
  OPT_KIND_ACKD = 119,
  OPT_KIND_BIND = 120,
  OPT_KIND_EXPAND_ARRAY_INFO = 121,
  OPT_KIND_MAX_RATE_EST = 122,
  OPT_KIND_NONBIND = 123,
  OPT_KIND_NONPRIORITY = 124,
  OPT_KIND_NONAUTH = 125,
  OPT_KIND_OFFLINE = 126,
  OPT_KIND_PRIORITY = 127,
  OPT_KIND_RATE_EST = 128,
  OPT_KIND_AUTHENTICATED = 129,
  OPT_KIND_UNACKD = 130,
  OPT_KIND_UNACKD_RPT = 131,
  OPT_KIND_FREQUENCY = 138,
  OPT_KIND_PARITY = 139,
  OPT_KIND_SPEED = 140
};

/// Configurability of a bind option, as written in parentheses after it. The writers of the
/// interface files read only CFG_NONCONFIG as "not configurable".
enum Configurability : uint32_t {
  CFG_NONE_GIVEN = 0,
  CFG_NONCONFIG = 1,
  CFG_CONFIG = 2 // also the compiler's default authentication of an output NV
};

/// BindInfo connection flags (connFlags).
enum BindConnFlag : uint16_t {
  BIND_EXPAND_ARRAY_INFO = 0x0001,
  BIND_ELEMENTS_BOUND = 0x0002,  // the elements of the array are bound one by one
  BIND_FB_MEMBER_ARRAY = 0x0004, // the array implements a functional-block member
  BIND_CONFIG_NV_ARRAY = 0x0008, // a configuration-NV array
  BIND_CHOICE_GIVEN = 0x0010,    // "bind" or "nonbind"
  BIND_NONBIND = 0x0020,
  BIND_OFFLINE = 0x0040,
  BIND_SERVICE_GIVEN = 0x0080,
  BIND_SERVICE_MASK = 0x0300,     // 0 ackd, 1 unackd_rpt, 2 unackd
  BIND_SERVICE_CFG_MASK = 0x0C00, // Configurability
  BIND_AUTH_GIVEN = 0x1000,
  BIND_AUTHENTICATED = 0x2000,
  BIND_AUTH_CFG_MASK = 0xC000 // Configurability
};
constexpr int kServiceShift = 8;
constexpr int kServiceCfgShift = 10;
constexpr int kAuthCfgShift = 14;

/// BindInfo priority flags (prioFlags).
enum BindPrioFlag : uint16_t {
  PRIO_GIVEN = 0x0001,
  PRIO_PRIORITY = 0x0002,
  PRIO_CFG_MASK = 0x000C, // Configurability
  PRIO_RATE_EST = 0x0010,
  PRIO_MAX_RATE_EST = 0x0020
};
constexpr int kPriorityCfgShift = 2;

/// Service types in bits 8-9 of connFlags.
enum ServiceType : uint16_t { SERVICE_ACKD = 0, SERVICE_UNACKD_RPT = 1, SERVICE_UNACKD = 2 };

/// The rate estimates: code and rate, by rate ascending.
struct RateEstimate {
  uint8_t code;
  uint16_t rate;
};
constexpr int kRateEstimateCount = 98;
extern const RateEstimate kRateEstimates[kRateEstimateCount];

/// The sci model's baud settings by I/O clock setting (0-4) and baud code (0-9).
extern const uint16_t kSciBaudSettings[5][10];

// ---- option nodes; each takes the keyword's position

/// An option without value (also kind 50, "...").
TreeNode* MakeFlagNode(uint32_t kind, const SourcePosition* position);
/// A bind option with its Configurability.
TreeNode* MakeBindOption(uint32_t kind, const SourcePosition* position, uint32_t configurability);
/// Kind 122 or 128: the rate's code (errors 187, 220); the expression is released.
TreeNode* MakeRateEstimate(uint32_t kind, const SourcePosition* position, TreeNode* expression);
/// Kind 61 with 1 "+", 2 "-" or 3 "+-"; 3 records that both clock edges are used.
TreeNode* MakeClockEdgeOption(const SourcePosition* position, uint32_t edge);
/// Kinds 72, 74, 79 and 80 with the pin 0-11.
TreeNode* MakePinOption(uint32_t kind, const SourcePosition* position, uint32_t pin);
/// Kinds 60, 62, 65 and 71 with their expression, taken over.
TreeNode* MakeValueOption(uint32_t kind, const SourcePosition* position, TreeNode* expression);
/// Kind 81: each value a constant from 1 to 256 (error 542), 256 stored as 0; releases them.
TreeNode* MakeTimingOption(const SourcePosition* position, TreeNode* first, TreeNode* second,
                           TreeNode* third);
/// Kind 138 for the model keyword "frequency" with a value (errors 126, 596); releases it.
TreeNode* MakeFrequencyOption(const SourcePosition* position, uint32_t model, TreeNode* expression);
/// Kind 139: "none" 0, "even" 16, "odd" 48; another name is error 302 and null.
TreeNode* MakeParityOption(const SourcePosition* position, uint16_t nameId);
/// Kind 140 with 1 "__slow", 2 "__fast" or 4 "use_stop_condition".
TreeNode* MakeSpeedOption(const SourcePosition* position, uint32_t speed);

/// The BindInfo of the option chain (released); error 54 for a second option of a group.
TypeNode* MakeBindInfo(const SourcePosition* position, TreeNode* options);
/// An empty BindInfo, as an object without bind_info gets.
TypeNode* MakeEmptyBindInfo();
/// The Configurability in the bits of the mask.
inline uint32_t ConfigurabilityOf(uint16_t flags, uint16_t mask, int shift) {
  return static_cast<uint32_t>((flags & mask) >> shift);
}
