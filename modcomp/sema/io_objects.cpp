// I/O objects: the model table and words, the checks of a declaration, the allocation of the
// chip's I/O resources, the calls of an object's routines and the initialisation calls.
#include "modcomp/sema/io_objects.h"

#include <string.h>

#include "modcomp/name_pool.h"
#include "modcomp/sema/attributes.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

// Turns I/O object declarations into hardware settings, and turns uses of those objects into calls
// of library routines. A declaration starts in MakeIoObjectDecl, collects its options through
// ApplyIoOption and is checked by DeclareIoObject, which has AllocateIoResources claim pins,
// timer/counters and the serial unit in the shared state gState.io. The resulting call records are
// kept on the object, and MakeIoCall later reads them to build the call for an operation. Once the
// declarations are done, AddIoInitCalls pulls the start-up calls out of the accumulated resources
// through NextIoInitCall. ResetIoObjectState has to run before the first declaration, because the
// checks compare against the starting values it sets.
enum IoKind : uint8_t { KIND_DIRECT = 0, KIND_TIMER = 1, KIND_SERIAL = 2, KIND_BUS = 3 };

/// One row of the I/O model table.
struct IoModelRow {
  // Model and direction together are the search key. The row found also fixes the index that is
  // stored as owner of a pin, a timer/counter or the serial unit.
  uint32_t model;
  uint32_t direction; // 1 input, 2 output
  uint8_t kind;       // IoKind
  // Absolute pin mask. With two or more bits set, the object's pin picks the position and is
  // passed to the routine as a byte; with a single bit the position is fixed and no pin byte is
  // passed.
  uint32_t allowedPins;
  // Claimed pins clash with a later claim of the opposite direction. Rows with 0 here set
  // directions just on pins nobody has claimed.
  uint32_t ownsPins;   // the object claims its pins and their directions
  // Shifted up by the pin number: a nibble's 0xf on IO_2 becomes 0x3c.
  uint32_t pinMask;    // relative to the object's pin
  uint32_t outputMask; // relative
  // Null for bit outputs, whose routine depends on the pin and comes from ChooseDirectionRoutine,
  // and for sci, where io_in and io_out then end in error 153.
  const char* routine; // of io_in for inputs, of io_out for outputs
  // Start value of the timer/counter control word. Allocation adds option bits to it, and the
  // start-up call sends its high and low bytes separately.
  uint16_t tcControl;
  // Default clock selection of a timer row, replaced when the declaration gives a clock option.
  uint8_t clock;
  uint16_t far; // a serial routine placed far by default
};

/// The model table, searched in row order for the first row of the model and direction. Row 0
/// is empty, so that an owner of 0 means none; keep the order.
constexpr IoModelRow kIoRows[] = {
    {0, 0, 0, 0x000, 0, 0x0, 0x0, nullptr, 0x0000, 0, 0},                  // 0
    {1, 1, 0, 0xfff, 0, 0x1, 0x0, "_bit_input", 0x0000, 0, 0},             // 1 bit
    {1, 2, 0, 0xfff, 0, 0x1, 0x1, nullptr, 0x0000, 0, 0},                  // 2 bit
    {2, 1, 0, 0x01f, 0, 0xf, 0x0, "_nibble_input", 0x0000, 0, 0},          // 3 nibble
    {2, 2, 0, 0x01f, 0, 0xf, 0xf, "_nibble_output", 0x0000, 0, 0},         // 4 nibble
    {3, 1, 0, 0x001, 0, 0xff, 0x0, "_byte_input", 0x0000, 0, 0},           // 5 byte
    {3, 2, 0, 0x001, 0, 0xff, 0xff, "_byte_output", 0x0000, 0, 0},         // 6 byte
    {4, 1, 0, 0x0ff, 0, 0x1, 0x0, "_leveldetect_input", 0x0000, 0, 0},     // 7 leveldetect
    {31, 1, 0, 0x0ff, 1, 0x1, 0x0, "_touch_read", 0x0000, 0, 1},           // 8 touch
    {31, 2, 0, 0x0ff, 1, 0x1, 0x0, "_touch_write", 0x0000, 0, 1},          // 9 touch
    {32, 1, 0, 0x0ff, 1, 0x1, 0x0, "ext_touch_read", 0x0000, 0, 0},        // 10 touch with timing
    {32, 2, 0, 0x0ff, 1, 0x1, 0x0, "ext_touch_write", 0x0000, 0, 0},       // 11 touch with timing
    {26, 1, 0, 0x07f, 1, 0x3, 0x0, "_wiegand_input", 0x0000, 0, 1},        // 12 wiegand
    {25, 1, 0, 0x37f, 1, 0x3, 0x1, "_bitshift_input", 0x0000, 0, 1},       // 13 bitshift
    {25, 2, 0, 0x37f, 1, 0x3, 0x3, "_bitshift_output", 0x0000, 0, 1},      // 14 bitshift
    {6, 2, 1, 0x003, 1, 0x1, 0x1, "_frequency_output", 0x0181, 0, 0},      // 15 frequency
    {11, 2, 1, 0x003, 1, 0x1, 0x1, "_triac_pulse_output", 0x00b9, 7, 0},   // 16 triac
    {12, 2, 1, 0x003, 1, 0x1, 0x1, "_triac_level_output", 0x81b9, 7, 0},   // 17 triac level
    {13, 2, 1, 0x003, 1, 0x1, 0x1, "_triacStrOut", 0x00b9, 0, 0},          // 18 stretchedtriac
    {8, 2, 1, 0x003, 1, 0x1, 0x1, "_pulsewidth_output", 0x0141, 0, 0},     // 19 pulsewidth
    {9, 2, 1, 0x003, 1, 0x1, 0x1, "_frequency_output", 0x01c1, 0, 0},      // 20 pulsewidth long
    {14, 2, 1, 0x003, 1, 0x1, 0x1, "_pulsecount_output", 0x0141, 7, 0},    // 21 pulsecount
    {7, 2, 1, 0x003, 1, 0x1, 0x1, "_oneshot_output", 0x01a1, 7, 0},        // 22 oneshot
    {10, 2, 1, 0x003, 1, 0x1, 0x1, "_frequency_output", 0x03a0, 7, 0},     // 23 triggeredcount
    {5, 2, 1, 0x003, 1, 0x1, 0x1, "_frequency_output", 0x0380, 7, 0},      // 24 edgedivide
    {23, 2, 1, 0x003, 1, 0x1, 0x1, "burst_sequence_output", 0x0181, 0, 0}, // 25 infrared_pattern
    {15, 1, 1, 0x0f0, 1, 0x1, 0x0, "_dualslope_input", 0x0589, 0, 0},      // 26 dualslope
    {14, 1, 1, 0x0f0, 1, 0x1, 0x0, "_period_input", 0x0284, 7, 0},         // 27 pulsecount
    {18, 1, 1, 0x0f0, 1, 0x1, 0x0, "_totalize_input", 0x0280, 7, 0},       // 28 totalcount
    {16, 1, 1, 0x0f0, 1, 0x1, 0x0, "_period_input", 0x0489, 2, 0},         // 29 ontime
    {17, 1, 1, 0x0f0, 1, 0x1, 0x0, "_period_input", 0x0089, 0, 0},         // 30 period
    {19, 1, 1, 0x050, 1, 0x3, 0x0, "_quadrature_input", 0x0e81, 7, 0},     // 31 quadrature
    {20, 1, 1, 0x010, 1, 0x1, 0x0, "_edgelog_input", 0x0489, 2, 0},        // 32 edgelog
    {21, 1, 1, 0x0f0, 1, 0x1, 0x0, "edgelog_input_single", 0x0489, 2, 0},  // 33 edgelog single_tc
    {22, 1, 1, 0x0f0, 1, 0x1, 0x0, "_ir_input", 0x0089, 6, 0},             // 34 infrared
    {30, 1, 2, 0x100, 1, 0x7, 0x3, "_kestrixwire_master", 0x0000, 0, 1},   // 35 kestrixwire master
    {30, 2, 2, 0x100, 1, 0x7, 0x3, "_kestrixwire_master", 0x0000, 0, 1},   // 36 kestrixwire master
    {30, 1, 2, 0x100, 1, 0x7, 0x2, "_kestrixwire_slave", 0x0000, 0, 0},    // 37 kestrixwire slave
    {30, 2, 2, 0x100, 1, 0x7, 0x2, "_kestrixwire_slave", 0x0000, 0, 0},    // 38 kestrixwire slave
    {24, 1, 0, 0x100, 1, 0x1, 0x0, "_serial_input", 0x0000, 0, 1},         // 39 serial
    {24, 2, 0, 0x400, 1, 0x1, 0x1, "_serial_output", 0x0000, 0, 1},        // 40 serial
    {27, 1, 2, 0x100, 1, 0x3, 0x0, "_magcard_input", 0x0000, 0, 1},        // 41 magcard
    {28, 1, 2, 0x100, 1, 0x3, 0x0, "_magt1_input", 0x0000, 0, 1},          // 42 magtrack1
    {29, 1, 2, 0x100, 1, 0x3, 0x0, "magx_input", 0x0000, 0, 0},            // 43 magcard_bitstream
    {33, 1, 2, 0x100, 1, 0x3, 0x0, "_i2cs_read8", 0x0000, 0, 1},           // 44 i2c
    {33, 2, 2, 0x100, 1, 0x3, 0x0, "_i2cs_write8", 0x0000, 0, 1},          // 45 i2c
    {34, 1, 2, 0x100, 1, 0x3, 0x0, "_i2cs_read_opt8", 0x0000, 0, 1},       // 46 i2c stop
    {34, 2, 2, 0x100, 1, 0x3, 0x0, "_i2cs_write_opt8", 0x0000, 0, 1},      // 47 i2c stop
    {35, 1, 2, 0x001, 1, 0x3, 0x0, "_i2cs_read0", 0x0000, 0, 0},           // 48 i2c on IO_0
    {35, 2, 2, 0x001, 1, 0x3, 0x0, "_i2cs_write0", 0x0000, 0, 0},          // 49 i2c on IO_0
    {36, 1, 2, 0x001, 1, 0x3, 0x0, "_i2cs_read_opt0", 0x0000, 0, 0},       // 50 i2c stop on IO_0
    {36, 2, 2, 0x001, 1, 0x3, 0x0, "_i2cs_write_opt0", 0x0000, 0, 0},      // 51 i2c stop on IO_0
    {37, 1, 2, 0x100, 1, 0x3, 0x0, "_i2c_read8", 0x0000, 0, 1},            // 52 i2c fast
    {37, 2, 2, 0x100, 1, 0x3, 0x0, "_i2c_write8", 0x0000, 0, 1},           // 53 i2c fast
    {38, 1, 2, 0x100, 1, 0x3, 0x0, "_i2c_read_opt8", 0x0000, 0, 1},        // 54 i2c fast stop
    {38, 2, 2, 0x100, 1, 0x3, 0x0, "_i2c_write_opt8", 0x0000, 0, 1},       // 55 i2c fast stop
    {39, 1, 2, 0x001, 1, 0x3, 0x0, "_i2c_read0", 0x0000, 0, 0},            // 56 i2c fast on IO_0
    {39, 2, 2, 0x001, 1, 0x3, 0x0, "_i2c_write0", 0x0000, 0, 0},           // 57 i2c fast on IO_0
    {40, 1, 2, 0x001, 1, 0x3, 0x0, "_i2c_read_opt0", 0x0000, 0, 0},     // 58 i2c fast stop on IO_0
    {40, 2, 2, 0x001, 1, 0x3, 0x0, "_i2c_write_opt0", 0x0000, 0, 0},    // 59 i2c fast stop on IO_0
    {41, 1, 2, 0x100, 1, 0x1, 0x0, nullptr, 0x0000, 0, 0},              // 60 sci
    {41, 2, 2, 0x100, 1, 0x4, 0x4, nullptr, 0x0000, 0, 0},              // 61 sci
    {42, 1, 2, 0x100, 1, 0x7, 0x0, "_io_spi_set_buffer", 0x0000, 0, 0}, // 62 spi
    {42, 2, 2, 0x100, 1, 0x7, 0x0, "_io_spi_set_buffer", 0x0000, 0, 0}, // 63 spi
    {43, 1, 3, 0x001, 1, 0x7ff, 0x700, "_muxbus_read", 0x0000, 0, 0},   // 64 muxbus
    {43, 2, 3, 0x001, 1, 0x7ff, 0x700, "_muxbus_write", 0x0000, 0, 0},  // 65 muxbus
    {44, 1, 3, 0x001, 1, 0x7ff, 0x0, "_parallel_input", 0x0000, 0, 0},  // 66 parallel
    {44, 2, 3, 0x001, 1, 0x7ff, 0x0, "_parallel_output", 0x0000, 0, 0}, // 67 parallel
};
// Also serves as the "not found" index of the row search in AllocateIoResources.
constexpr uint32_t kIoRowCount = sizeof kIoRows / sizeof kIoRows[0];
// Rows are addressed by index, through the owner fields and kSlaveRowStep, so a change in the
// number of rows has to be deliberate.
static_assert(kIoRowCount == 68, "the model table has 68 rows");
// The search by model and direction stops at the master's row, 35 or 36; adding 2 reaches the
// slave's row of the same direction, 37 or 38.
constexpr uint32_t kSlaveRowStep = 2; // a kestrixwire slave's row follows its master's by two

/// Words A, B and C of the models 0-44, indexed by model; keep the order.
constexpr IoModelWords kModelWords[] = {
    {0x0000, 0x0000, 0x0000}, // 0
    {0x04d3, 0x0000, 0x0000}, // 1 bit
    {0x04f3, 0x0000, 0x0000}, // 2 nibble
    {0x04f3, 0x0000, 0x0000}, // 3 byte
    {0x0051, 0x0000, 0x0000}, // 4 leveldetect
    {0x4402, 0x0010, 0x0000}, // 5 edgedivide
    {0xc402, 0x0000, 0x0000}, // 6 frequency
    {0xc402, 0x0000, 0x0000}, // 7 oneshot
    {0xc402, 0x0080, 0x0000}, // 8 pulsewidth
    {0xc402, 0x0000, 0x0000}, // 9 pulsewidth long
    {0x4402, 0x0010, 0x0000}, // 10 triggeredcount
    {0xc002, 0x2011, 0x0000}, // 11 triac
    {0xc002, 0x0011, 0x0000}, // 12 triac level
    {0x0002, 0x0011, 0x0020}, // 13 stretchedtriac
    {0xc63b, 0x1040, 0x0000}, // 14 pulsecount
    {0xc039, 0x0440, 0x0000}, // 15 dualslope
    {0xc339, 0x1040, 0x0000}, // 16 ontime
    {0xc379, 0x1040, 0x0000}, // 17 period
    {0x4201, 0x1040, 0x0000}, // 18 totalcount
    {0x0039, 0x1000, 0x0000}, // 19 quadrature
    {0x8001, 0x0000, 0x0000}, // 20 edgelog
    {0x8301, 0x0040, 0x0011}, // 21 edgelog single_tc
    {0xc301, 0x0040, 0x0000}, // 22 infrared
    {0xc402, 0x0000, 0x0000}, // 23 infrared_pattern
    {0x2003, 0x0000, 0x0000}, // 24 serial
    {0x3c03, 0x0001, 0x0000}, // 25 bitshift
    {0x0001, 0x0020, 0x0000}, // 26 wiegand
    {0x4001, 0x0021, 0x0000}, // 27 magcard
    {0x4001, 0x0021, 0x0000}, // 28 magtrack1
    {0x4001, 0x0021, 0x0000}, // 29 magcard_bitstream
    {0x3004, 0x002b, 0x0000}, // 30 kestrixwire
    {0x0004, 0x0000, 0x0000}, // 31 touch
    {0x0004, 0x0000, 0x000c}, // 32 touch with timing
    {0x0004, 0x0000, 0x0080}, // 33 i2c
    {0x0004, 0x0000, 0x0082}, // 34 i2c stop
    {0x0004, 0x0000, 0x0080}, // 35 i2c on IO_0
    {0x0004, 0x0000, 0x0082}, // 36 i2c stop on IO_0
    {0x0004, 0x0000, 0x0100}, // 37 i2c fast
    {0x0004, 0x0000, 0x0102}, // 38 i2c fast stop
    {0x0004, 0x0000, 0x0100}, // 39 i2c fast on IO_0
    {0x0004, 0x0000, 0x0102}, // 40 i2c fast stop on IO_0
    {0x2004, 0x4f00, 0x0040}, // 41 sci
    {0xc004, 0x830b, 0x0000}, // 42 spi
    {0x0004, 0x0000, 0x0000}, // 43 muxbus
    {0x0004, 0x0b06, 0x0000}, // 44 parallel
};

/// The pin rules of the declarations: the models from `first` to `last`, of the direction
/// (0 both), may stand on the pins of the mask, else the error.
struct PinRule {
  // An inclusive range of model numbers, so neighbouring models with the same pins share one rule.
  uint32_t first, last;
  uint32_t direction;
  // Absolute mask, bit n for IO_n: 0x0f0 admits IO_4 to IO_7.
  uint32_t pins;
  int error;
};
// The first rule that fits model and direction decides. Pulsecount needs two rules, as its output
// stands on IO_0 or IO_1 and its input on IO_4 to IO_7. A model without a rule, such as bit,
// passes here and is judged by its row's allowedPins during allocation.
constexpr PinRule kPinRules[] = {
    {2, 2, 0, 0x01f, 102},
    {3, 3, 0, 0x001, 103},
    {43, 44, 0, 0x001, 103},
    {4, 4, 0, 0x0ff, 104},
    {31, 31, 0, 0x0ff, 104},
    {5, 13, 0, 0x003, 105},
    {14, 14, 2, 0x003, 105},
    {14, 14, 1, 0x0f0, 106},
    {15, 18, 0, 0x0f0, 106},
    {22, 22, 0, 0x0f0, 106},
    {19, 19, 0, 0x050, 107},
    {20, 20, 0, 0x010, 111},
    {24, 24, 2, 0x400, 108},
    {24, 24, 1, 0x100, 110},
    {27, 30, 0, 0x100, 110},
    {41, 42, 0, 0x100, 110},
    {25, 25, 0, 0xf7f & ~0x400u, 109},
    {26, 26, 0, 0x07f, 342},
    {33, 40, 0, 0x101, 540},
};
constexpr uint32_t kOutputPinLimit = 7; // model 32: the output pin at most IO_7

// Models the rules name.
enum : uint32_t {
  M_BIT = 1,
  M_NIBBLE = 2,
  M_BYTE = 3,
  M_LEVELDETECT = 4,
  M_TRIAC = 11,
  M_TRIAC_LEVEL = 12,
  M_STRETCHED_TRIAC = 13,
  M_PULSECOUNT = 14,
  M_DUALSLOPE = 15,
  M_QUADRATURE = 19,
  M_EDGELOG = 20,
  M_EDGELOG_SINGLE = 21,
  M_SERIAL = 24,
  M_BITSHIFT = 25,
  M_WIEGAND = 26,
  M_MAGCARD = 27,
  M_MAGCARD_BITSTREAM = 29,
  M_KESTRIXWIRE = 30,
  M_TOUCH = 31,
  M_TOUCH_TIMING = 32,
  M_I2C = 33,
  M_I2C_LAST = 40,
  M_SCI = 41,
  M_SPI = 42,
  M_MUXBUS = 43,
  M_PARALLEL = 44,
  // This number and the next have no table row and no model words; AllocateIoResources handles
  // them before its row search and just changes a control flag.
  M_PULLUPS = 45,          // pragma enable_io_pullups, as an allocation
  M_SERVPIN_NO_PULLUP = 46 // pragma disable_servpin_pullup
};
// The value 0 is left for "not given", which DeclareIoObject tests when the model requires a
// choice.
enum : uint32_t { MS_MASTER = 1, MS_SLAVE = 2, MS_SLAVE_B = 3 };
// For an input on IO_4 the choice selects the timer/counter: DED leads to the second one and MUX
// to the first.
enum : uint32_t { CHOICE_MUX = 1, CHOICE_DED = 2 };
// Stands for "no baud option" in a request, since code 0 is a real setting, for example 2400 on a
// serial object.
constexpr uint16_t kNoBaud = 0xffff;
constexpr uint32_t kIo11 = 11;

using Chain = ChainBuilder;

// Shorthand for the one shared I/O state that declarations, calls and the start-up sequence work
// on.
IoState& Io() {
  return gState.io;
}

uint32_t BitCount(uint32_t mask) {
  return static_cast<uint32_t>(__builtin_popcount(mask));
}

/// The row's routine name, or with use_i2c_version_1 its version-1 name.
const char* RowRoutine(const IoModelRow& row) {
  // Just model 33 has version-1 routines. DeclareIoObject gives warning 603 for the other I2C
  // models when that version is selected.
  if (row.model == M_I2C && gState.codegen.useI2cVersion1 == 1) {
    if (row.routine && strcmp(row.routine, "_i2cs_read8") == 0)
      return "_i2c_read";
    if (row.routine && strcmp(row.routine, "_i2cs_write8") == 0)
      return "_i2c_write";
  }
  return row.routine;
}

/// A record of one routine with its constant bytes.
IoCallRecord Call(const char* routine, std::initializer_list<uint32_t> bytes) {
  // Value-initialised, so flags, selector and the further routine names start out empty and the
  // byte count starts at 0.
  IoCallRecord r{};
  r.routine = routine;
  // Values are cut to their low byte, so a caller with a wider value has to split it into bytes
  // first.
  for (uint32_t b : bytes)
    r.bytes[r.byteCount++] = static_cast<uint8_t>(b);
  return r;
}

// Copies a record into memory from MemAlloc, because the object keeps a pointer to it beyond the
// life of the local IoAllocation.
IoCallRecord* Keep(const IoCallRecord& record) {
  auto* copy = static_cast<IoCallRecord*>(MemAlloc(sizeof(IoCallRecord)));
  *copy = record;
  return copy;
}

/// Records a baud code for the check that all objects use one.
void NoteBaudCode(uint32_t code) {
  // The first code is remembered and later ones are compared with it. Codes 1, 1, 2 set
  // differentBauds at the third; NextIoInitCall turns that flag into error 231 unless multipleBaud
  // is set.
  IoUsage& u = Io().usage;
  if (u.firstBaud < 0)
    u.firstBaud = static_cast<int32_t>(code);
  else if (static_cast<uint32_t>(u.firstBaud) != code)
    u.differentBauds = true;
}

/// The integer value of a constant option value, or -1 with error 187 reported.
int32_t OptionConstant(TreeNode* value) {
  // The callers give up on a negative result without a message of their own.
  if (!RequireConstant(value))
    return -1;
  return ConstantValueOf(value);
}

/// The baud code of a "baud" value for the model; -1 with the error reported.
int32_t BaudCode(IoObjectDeclNode* o, int32_t value, const SourcePosition* at) {
  // The same speed has different codes per family: 10000 is code 1 in both kilobit tables, while
  // the serial table has 1200 as code 1.
  struct Code {
    int32_t value, code;
  };
  static const Code kSerial[] = {{600, 2}, {1200, 1}, {2400, 0}, {4800, 3}};
  static const Code kKestrixwire[] = {{1000, 2}, {10000, 1}, {20000, 0}};
  static const Code kOthers[] = {{1000, 2}, {10000, 1}, {15000, 0}};
  auto find = [value](const Code* table, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (table[i].value == value)
        return table[i].code;
    return -1;
  };
  int32_t code;
  int error;
  if (o->model == M_SERIAL) {
    code = find(kSerial, 4), error = 80;
  } else if (o->model == M_KESTRIXWIRE) {
    code = find(kKestrixwire, 3), error = 81;
  } else if (o->model == M_SCI) {
    // Here the value is not a speed but an index from 0 to 9 into the settings for the chosen
    // clock, so the "code" is the whole register setting.
    code = value < 10 ? SciBaudSetting(static_cast<uint16_t>(value)) : -1, error = 535;
  } else {
    code = find(kOthers, 3), error = 29;
  }
  if (code < 0) {
    ReportError(error, at);
    // After the error a serial object goes on with code 0, that of 2400, so the option counts as
    // given and a second baud option is refused with 127.
    return o->model == M_SERIAL ? 0 : -1;
  }
  return code;
}

// The same codes as BaudCode, with the speed in thousands: 1 gives 2, 10 gives 1, and the top
// speed, 20 for kestrixwire or 15 otherwise, gives 0.
int32_t KbaudCode(IoObjectDeclNode* o, int32_t value, const SourcePosition* at) {
  if (value == 1)
    return 2;
  if (value == 10)
    return 1;
  if ((o->model == M_KESTRIXWIRE && value == 20) || (o->model != M_KESTRIXWIRE && value == 15))
    return 0;
  ReportError(o->model == M_KESTRIXWIRE ? 82 : 30, at);
  return -1;
}

/// Model changes of the speed options of an I2C object; false after an error.
bool ApplySpeed(IoObjectDeclNode* o, uint32_t flag, const SourcePosition* at) {
  // A flag that is already set means the option was repeated.
  if (o->speedFlags & flag) {
    ReportMessage(MSG_ERROR3, 601, at);
    return false;
  }
  // Bits 1 and 2 are the two speeds and exclude each other; they are tested on the combined value
  // so that the order of the options does not matter. Bit 4 asks for the stop condition and goes
  // with either speed.
  uint32_t speeds = o->speedFlags | flag;
  if ((speeds & 1) && (speeds & 2)) {
    ReportMessageArgs(MSG_ERROR3, 602, at, "__slow", "__fast");
    return false;
  }
  o->speedFlags = speeds;
  if (flag == 4)
    o->stopCondition = 1;
  return true;
}

// Computes the model from scratch out of speed, stop condition and pin, so it can run again after
// each speed option. Fast with stop condition on IO_0 gives 37 + 1 + 2 = 40; no fast flag and no
// stop condition on another pin gives 33.
void SetI2cModel(IoObjectDeclNode* o) {
  uint32_t model = o->speedFlags & 2 ? 37 : 33;
  if (o->stopCondition)
    model += 1;
  if (o->pin == 0)
    model += 2;
  o->model = model;
}

} // namespace

// ---- the tables

IoModelWords IoModelWordsOf(uint32_t model) {
  // A model past the table gets words of zero, so tests for permitted options and directions fail
  // for it.
  constexpr uint32_t count = sizeof kModelWords / sizeof kModelWords[0];
  return model < count ? kModelWords[model] : IoModelWords{};
}

uint16_t SciBaudSetting(uint16_t code) {
  // The pragma's clock codes run from 5 (the fastest clock, the table's row 0) down to 1.
  uint8_t clock = gState.codegen.ioClockCode;
  gState.codegen.tables.ioClockUsed = true; // a chosen clock that nothing reads is warned of
  // Clock code 5 gives row 0, 4 gives row 1 and 1 gives row 4. A code outside 1 to 5 falls back to
  // row 1, the row of clock code 4.
  uint32_t row = clock >= 1 && clock <= 5 ? 5u - clock : 1u;
  // The code is checked before the table is indexed; 10 and above yield 0.
  return code < 10 ? kSciBaudSettings[row][code] : 0;
}

// Returns the object behind an identifier, or null if the argument is something else. The node
// check matters because the symbol's node is cast to IoObjectDeclNode, which DeclareIoObject
// stored there.
IoObjectDeclNode* IoObjectOf(const TreeNode* argument) {
  if (!argument || argument->kind != NK_IDENTIFIER)
    return nullptr;
  const SymbolEntry* symbol = static_cast<const IdentifierNode*>(argument)->symbol;
  if (!symbol || SymbolClassOf(symbol) != SYM_IO_OBJECT || !symbol->node ||
      symbol->node->kind != NK_IO_OBJECT)
    return nullptr;
  return static_cast<IoObjectDeclNode*>(symbol->node);
}

// ---- declarations and their options

IoObjectDeclNode* MakeIoObjectDecl(const SourcePosition* position, uint32_t pin, uint32_t direction,
                                   uint32_t model) {
  // The values below that are not zero mark options as "not given". ApplyIoOption detects repeats
  // by comparing with them, and DeclareIoObject finds missing options the same way.
  auto* o = NewNodeT<IoObjectDeclNode>(NK_IO_OBJECT);
  SetPosition(o, position);
  o->nameId = kNoName;
  o->pin = pin;
  o->direction = direction;
  o->model = model;
  o->ioChangeSlot = kNoIoChangeSlot;
  o->address = kOffsetNotKnown;
  // 255 lies outside the permitted clocks 0 to 7, so clock 0 can be told from no clock.
  o->clock = 255;
  o->pinOption = kNoPin;
  o->timeoutPin = kNoPin;
  // Negative because 0 is a valid baud code and because a bit count of at least 1 has to differ
  // from "not given".
  o->bitCount = -1;
  o->baudCode = -1;
  return o;
}

// Takes over the option and releases it on each path. The model's words say whether the option is
// permitted (126), the field's current value says whether it was given before (127), and the first
// error found is the one reported.
void ApplyIoOption(IoObjectDeclNode* o, TreeNode* option) {
  if (!o || !option) {
    FreeTree(&option);
    return;
  }
  // Points into the option itself, so errors have to be reported before the option is released.
  const SourcePosition* at = &option->position;
  uint32_t kind = option->kind;
  // Deferred into a lambda because just some option kinds carry their value in an OptionNode;
  // others are cast to a different node type.
  auto value32 = [option] { return static_cast<OptionNode*>(option)->value; };
  // Model changes first.
  if (kind == OPT_KIND_SPEED && o->model >= M_I2C && o->model <= M_I2C_LAST) {
    if (ApplySpeed(o, value32(), at))
      SetI2cModel(o);
    FreeTree(&option);
    return;
  }
  // The model has to change before its words are read. Touch (31) has word C 0, which would refuse
  // timing and output pin, while model 32 has 0x000c there. Edgelog and single_tc below work
  // alike, with C going from 0 to 0x0011.
  if (o->model == M_TOUCH && (kind == OPT_KIND_TIMING || kind == OPT_KIND_OUTPUT_PIN))
    o->model = M_TOUCH_TIMING;
  if (o->model == M_EDGELOG && kind == OPT_KIND_SINGLE_TC)
    o->model = M_EDGELOG_SINGLE;
  IoModelWords w = IoModelWordsOf(o->model);
  int error = 0;
  // Both helpers keep an earlier error, so a repeated option that is not permitted is reported as
  // 126.
  auto need = [&error](bool allowed) {
    if (!allowed && !error)
      error = 126;
  };
  auto once = [&error](bool given) {
    if (given && !error)
      error = 127;
  };
  switch (kind) {
  case OPT_KIND_BAUD:
  case OPT_KIND_KBAUD: {
    bool baud = kind == OPT_KIND_BAUD;
    need(w.a & (baud ? IO_A_BAUD : IO_A_KBAUD));
    once(o->baudCode >= 0);
    if (error)
      break;
    int32_t v = OptionConstant(static_cast<IoOptionNode*>(option)->value);
    if (v < 0)
      break;
    int32_t code = baud ? BaudCode(o, v, at) : KbaudCode(o, v, at);
    if (code < 0)
      break;
    o->baudCode = static_cast<int16_t>(code);
    // The sci value is a register setting of its own unit and has no part in the rule that the
    // objects share one baud code.
    if (o->model != M_SCI)
      NoteBaudCode(static_cast<uint32_t>(code));
    break;
  }
  case OPT_KIND_CLOCKEDGE:
    need(w.b & IO_B_CLOCKEDGE);
    once(o->clockEdge != 0);
    o->clockEdge = value32();
    break;
  case OPT_KIND_CLOCK: {
    // A pulsecount input shares its model number, and so its words, with the pulsecount output,
    // which does take a clock. The direction has to tell them apart.
    need((w.a & IO_A_CLOCK) && !(o->model == M_PULSECOUNT && o->direction == IO_DIR_INPUT));
    once(o->clock != 255);
    if (error)
      break;
    int32_t v = OptionConstant(static_cast<IoOptionNode*>(option)->value);
    if (v < 0)
      break;
    if (v >= 8) {
      error = 124;
      break;
    }
    o->clock = static_cast<uint16_t>(v);
    break;
  }
  case OPT_KIND_DED:
  case OPT_KIND_MUX:
    need((w.b & IO_B_MUX_DED) && o->direction != IO_DIR_OUTPUT);
    once(o->muxDed != 0);
    o->muxDed = kind == OPT_KIND_DED ? CHOICE_DED : CHOICE_MUX;
    break;
  case OPT_KIND_INVERT:
    need(w.a & IO_A_INVERT);
    once(o->invert != 0);
    o->invert = 1;
    break;
  case OPT_KIND_KESTRIXWIRE:
    need(w.b & IO_B_KESTRIXWIRE);
    once(o->kestrixwire != 0);
    o->kestrixwire = 1;
    break;
  case OPT_KIND_SINGLE_TC:
    need(w.c & IO_C_SINGLE_TC);
    once(o->singleTc != 0);
    o->singleTc = 1;
    break;
  case OPT_KIND_LONG:
  case OPT_KIND_SHORT:
    need(w.b & IO_B_LONG_SHORT);
    once(o->longShort != 0);
    o->longShort = kind == OPT_KIND_LONG ? 1 : 2;
    // Long pulsewidth is a model of its own (9), with a different control word and routine in its
    // row.
    if (kind == OPT_KIND_LONG && !error)
      o->model = 9;
    break;
  case OPT_KIND_LEVEL:
  case OPT_KIND_PULSE:
    need(w.b & IO_B_LEVEL_PULSE);
    once(o->levelPulse != 0);
    o->levelPulse = kind == OPT_KIND_LEVEL ? 1 : 2;
    // The model changes first and 594 is set afterwards, so the object continues as a level triac
    // whatever 594 reports.
    if (kind == OPT_KIND_LEVEL && !error) {
      o->model = M_TRIAC_LEVEL;
      error = 594;
    }
    break;
  case OPT_KIND_MASTER:
  case OPT_KIND_SLAVE:
  case OPT_KIND_SLAVE_B:
    need(kind == OPT_KIND_SLAVE_B ? (w.b & IO_B_SLAVE_B) && (w.b & IO_B_MASTER_SLAVE)
                                  : (w.b & IO_B_MASTER_SLAVE) != 0);
    once(o->masterSlave != 0);
    o->masterSlave = kind == OPT_KIND_MASTER  ? MS_MASTER
                     : kind == OPT_KIND_SLAVE ? MS_SLAVE
                                              : MS_SLAVE_B;
    break;
  case OPT_KIND_NUMBITS: {
    need(w.a & IO_A_NUMBITS);
    once(o->bitCount >= 0);
    if (error)
      break;
    TreeNode* v = static_cast<IoOptionNode*>(option)->value;
    // A value that is not an integer constant becomes 0 and so fails the range test. After error
    // 125 the count is stored as 16; with 200 the object goes on with 16 bits.
    int32_t n = IsIntConstant(v) ? ConstantValueOf(v) : 0;
    if (n < 1 || n > 127) {
      error = 125;
      n = 16;
    }
    o->bitCount = static_cast<int16_t>(n);
    break;
  }
  case OPT_KIND_OUTPUT_PIN:
  case OPT_KIND_SELECT:
  case OPT_KIND_SYNC:
    need(kind == OPT_KIND_OUTPUT_PIN ? (w.c & IO_C_OUTPUT_PIN) != 0
         : kind == OPT_KIND_SELECT   ? (w.b & IO_B_SELECT) != 0
                                     : (w.b & IO_B_SYNC) != 0);
    once(o->pinOption != kNoPin);
    o->pinOption = value32();
    break;
  case OPT_KIND_TIMEOUT:
    need(w.b & IO_B_TIMEOUT);
    once(o->timeoutPin != kNoPin);
    o->timeoutPin = value32();
    break;
  case OPT_KIND_TIMING:
    need(w.c & IO_C_TIMING);
    once(o->timingGiven != 0);
    o->timingGiven = 1;
    memcpy(o->timing, static_cast<TimingOptionNode*>(option)->values, sizeof o->timing);
    break;
  case OPT_KIND_TWOSTOPBITS:
    need(w.b & IO_B_TWOSTOPBITS);
    once(o->twoStopBits != 0);
    // Two stop bits and a parity other than 0 exclude each other. The parity case makes the same
    // test, so either order of the options gives 597.
    if (!error && o->parityGiven && o->parity != 0)
      error = 597;
    if (!error)
      o->twoStopBits = 1;
    break;
  case OPT_KIND_FREQUENCY:
    need(w.c & IO_C_FREQUENCY);
    once(o->frequencyGiven != 0);
    if (!error) {
      o->frequencyGiven = 1;
      o->divisor = static_cast<FrequencyOptionNode*>(option)->divisor;
    }
    break;
  case OPT_KIND_PARITY: {
    need(w.c & IO_C_PARITY);
    once(o->parityGiven != 0);
    uint32_t parity = value32();
    if (!error && o->twoStopBits && parity != 0)
      error = 597;
    if (!error) {
      o->parityGiven = 1;
      o->parity = parity;
    }
    break;
  }
  default:
    break; // any other option has no effect here
  }
  if (error)
    ReportError(error, at);
  FreeTree(&option);
}

// Works through numbered steps that build on each other: direction before pins, pins before the
// mux or ded choice, and defaults before allocation. Allocation comes late because it changes
// shared state. The object is bound to its name just when the steps have passed; otherwise null is
// returned.
IoObjectDeclNode* DeclareIoObject(IoObjectDeclNode* o, uint16_t nameId, TreeNode* initial) {
  if (!o) {
    FreeTree(&initial);
    return nullptr;
  }
  IoUsage& usage = Io().usage;
  usage.objectDeclared = true;
  int error = 0;
  // Keeps the first error. The number -1 stops the later steps too, but means a message has been
  // given already, so none is added at the end.
  auto fail = [&error](int number) {
    if (!error)
      error = number;
    return false;
  };
  uint32_t m = o->model;
  IoModelWords w{};
  // 1, 2
  if (gState.symbols.current && gState.symbols.current->id >= 2)
    fail(98);
  o->nameId = nameId;
  if (!error) {
    if (m == M_STRETCHED_TRIAC)
      usage.stretchedTriac = true;
    if (o->pin == kIo11)
      usage.io11Used = true;
    // 3
    if (m >= M_I2C && m <= M_I2C_LAST) {
      if (o->pin == 0 && (m == 33 || m == 34 || m == 37 || m == 38))
        o->model = m = m + 2;
      if (m != M_I2C && gState.codegen.useI2cVersion1 == 1)
        ReportMessageArgs(MSG_WARNING, 603, &o->position, NameText(nameId));
    }
    // Read after the model change above, and used by the remaining steps.
    w = IoModelWordsOf(m);
    // 4
    bool in = w.a & IO_A_INPUT, out = w.a & IO_A_OUTPUT;
    // A bidirectional model must be written without direction and gets both. A model with one
    // possible direction gets it by default and refuses the other. A model that could be either
    // has to state it, else error 101.
    if (w.a & IO_A_BIDIRECTIONAL) {
      if (o->direction != IO_DIR_NONE)
        fail(113);
      else
        o->direction = IO_DIR_BOTH;
    } else if (in && !out) {
      if (o->direction == IO_DIR_OUTPUT)
        fail(100);
      else
        o->direction = IO_DIR_INPUT;
    } else if (out && !in) {
      if (o->direction == IO_DIR_INPUT)
        fail(99);
      else
        o->direction = IO_DIR_OUTPUT;
    } else if (o->direction == IO_DIR_NONE) {
      fail(101);
    }
  }
  // 5
  if (!error && initial) {
    if (!(w.a & IO_A_INITIAL_VALUE)) {
      fail(128);
    } else if (!RequireConstant(initial)) {
      fail(-1);
    } else {
      // Narrowing to 16 bits lets the upper limit catch negative values too: -1 becomes 65535 and
      // is refused.
      uint16_t v = ConstantValueOf(initial);
      o->initialValue = v;
      uint16_t limit = m == M_BYTE ? 255 : m == M_NIBBLE ? 15 : 1;
      if (v > limit)
        fail(m == M_BYTE ? 129 : m == M_NIBBLE ? 130 : 131);
    }
  }
  FreeTree(&initial);
  // 6
  if (!error) {
    if (m == M_TOUCH_TIMING) {
      // Without an output pin option, input and output share the object's pin. The pin has to be
      // filled in here because allocation builds a bit mask from it.
      if (o->pinOption == kNoPin)
        o->pinOption = o->pin;
      if (o->pinOption > kOutputPinLimit)
        fail(541);
    }
    for (const PinRule& rule : kPinRules) {
      if (m < rule.first || m > rule.last || (rule.direction && rule.direction != o->direction))
        continue;
      if (!(rule.pins & (1u << o->pin)))
        fail(rule.error);
      break;
    }
  }
  // 7
  if (!error) {
    bool output = o->direction == IO_DIR_OUTPUT;
    // Timer outputs have no free choice: IO_0 belongs to the first timer/counter (MUX) and IO_1 to
    // the second (DED). Allocation makes the same split from the pin.
    if (output && m >= 5 && m <= M_PULSECOUNT) {
      o->muxDed = o->pin == 0 ? CHOICE_MUX : CHOICE_DED;
      if (m == M_PULSECOUNT && o->clock == 0)
        ReportWarning(67, &o->position);
    } else if (o->direction == IO_DIR_INPUT && m == M_QUADRATURE) {
      // Quadrature is fixed likewise: IO_4 takes the second timer/counter and its other permitted
      // pin, IO_6, the first.
      o->muxDed = o->pin == 4 ? CHOICE_DED : CHOICE_MUX;
    } else if (o->direction == IO_DIR_INPUT && (w.b & IO_B_MUX_DED)) {
      // IO_4 can reach either timer/counter, so the declaration must choose. Higher pins reach
      // just the first one, which makes ded an error there and mux the default.
      if (o->pin == 4 && !o->muxDed)
        fail(114);
      else if (o->pin > 4 && o->muxDed == CHOICE_DED)
        fail(115);
      else if (!o->muxDed)
        o->muxDed = CHOICE_MUX;
    }
  }
  // 8
  if (!error) {
    if (w.b & IO_B_SYNC) {
      if (o->pinOption == kNoPin)
        fail(116);
      else if (o->pin == 0 && (o->pinOption < 4 || o->pinOption > 7))
        fail(117);
      else if (o->pin == 1 && o->pinOption != 4)
        fail(118);
    } else if (m == M_KESTRIXWIRE) {
      // A master needs a select pin and takes no timeout pin. A slave is the reverse: no select
      // pin, an optional timeout pin and no baud rate.
      if (o->masterSlave == MS_MASTER) {
        if (o->timeoutPin != kNoPin)
          fail(186);
        else if (o->pinOption == kNoPin)
          fail(119);
        else if (o->pinOption > 7)
          fail(120);
      } else if (o->masterSlave == MS_SLAVE) {
        if (o->pinOption != kNoPin)
          fail(227);
        else if (o->timeoutPin != kNoPin && o->timeoutPin > 7)
          fail(228);
        else if (o->baudCode >= 0)
          fail(229);
      }
    } else if (m == M_SPI) {
      if (o->pinOption != kNoPin && o->pinOption != 7)
        fail(534);
      else if (o->masterSlave == MS_SLAVE && o->clock != 255)
        fail(126);
    } else if (w.b & IO_B_TIMEOUT) {
      // Wiegand and the three magnetic card models may leave out the timeout pin; another model
      // that knows the option needs it.
      if (o->timeoutPin == kNoPin && !(m >= M_WIEGAND && m <= M_MAGCARD_BITSTREAM))
        fail(246);
      else if (o->timeoutPin != kNoPin && o->timeoutPin > 7)
        fail(228);
    }
  }
  // 9
  if (!error && !o->masterSlave) {
    if (w.b & IO_B_SLAVE_B)
      fail(121);
    else if (w.b & IO_B_MASTER_SLAVE)
      fail(226);
  }
  // 10
  if (!error && m == M_STRETCHED_TRIAC && !o->frequencyGiven)
    fail(595);
  // 11
  if (!error) {
    // Defaults are filled in after the checks for missing options, so that allocation and
    // MakeIoCall see final values.
    if ((w.a & IO_A_NUMBITS) && o->bitCount < 0)
      o->bitCount = 16;
    if ((w.b & IO_B_CLOCKEDGE) && !o->clockEdge)
      o->clockEdge = m == M_BITSHIFT || m == M_KESTRIXWIRE || m == M_SCI || m == M_SPI ? 1 : 2;
    if (o->clockEdge == 3 && m == M_TRIAC_LEVEL)
      fail(253);
    else if (o->clockEdge == 3 && m == M_SPI)
      fail(533);
  }
  if (!error) {
    if ((w.b & IO_B_LEVEL_PULSE) && !o->levelPulse)
      ReportWarning(254, &o->position);
    if (m == M_TRIAC_LEVEL) {
      usage.levelTriac[o->muxDed == CHOICE_DED ? 1 : 0] = true;
      usage.writeIoRegisters = true;
    }
  }
  // 12
  if (!error) {
    // The request carries plain values, which lets one allocation routine serve either direction
    // of the object.
    IoRequest r{};
    r.model = m;
    // A bidirectional object asks for its input first and for its output further down.
    r.direction = o->direction == IO_DIR_OUTPUT ? IO_DIR_OUTPUT : IO_DIR_INPUT;
    r.pin = o->pin;
    r.muxDed = o->muxDed;
    // One field carries either pin. A timeout pin wins over the select, sync or output pin.
    r.pinOption = o->timeoutPin != kNoPin ? o->timeoutPin : o->pinOption;
    r.clock = o->clock;
    r.initialValue = o->initialValue;
    r.invert = o->invert;
    r.baudCode = o->baudCode < 0 ? kNoBaud : static_cast<uint16_t>(o->baudCode);
    r.masterSlave = o->masterSlave;
    r.clockEdge = o->clockEdge;
    r.twoStopBits = o->twoStopBits;
    r.parity = static_cast<uint16_t>(o->parity);
    r.kestrixwire = o->kestrixwire;
    r.divisor = static_cast<uint16_t>(o->divisor);
    IoAllocation a = AllocateIoResources(r, &o->position);
    // Called before the status is looked at; a refused allocation has no far flag set, so nothing
    // is recorded for it.
    NoteFarSerialRoutine(a.call);
    if (a.call.status == IO_OK) {
      (r.direction == IO_DIR_INPUT ? o->inputCall : o->outputCall) = Keep(a.call);
      if (a.hasAuxiliary)
        o->auxiliaryCall = Keep(a.auxiliary);
      // The second request sees the resources taken by the first, so the two directions must be
      // compatible under the sharing rules of AllocateIoResources.
      if (o->direction == IO_DIR_BOTH) {
        r.direction = IO_DIR_OUTPUT;
        IoAllocation b = AllocateIoResources(r, &o->position);
        NoteFarSerialRoutine(b.call);
        // The common status switch below then judges the second allocation as well.
        a.call.status = b.call.status;
        if (b.call.status == IO_OK) {
          // The auxiliary call is the last allocation's.
          o->outputCall = Keep(b.call);
          o->auxiliaryCall = b.hasAuxiliary ? Keep(b.auxiliary) : nullptr;
        }
      }
    }
    switch (a.call.status) {
    case IO_OK:
      break;
    case IO_PIN_NOT_ALLOWED:
      fail(122);
      break;
    case IO_CONFLICT:
      fail(123);
      break;
    // Reached when no table row exists for model and direction. That is an internal inconsistency
    // and not a user error, hence a trap, with -1 to suppress a further message.
    default:
      ReportTrap(116);
      fail(-1);
      break;
    }
    if (!error && m == M_SCI) {
      usage.sciObject = true;
      usage.uartSettings = o->parityGiven ? 3 : 1;
    } else if (!error && m == M_SPI) {
      usage.spiObject = true;
      usage.uartSettings = 1;
    }
  }
  // 13
  if (error) {
    if (error > 0)
      ReportError(error, &o->position);
    return nullptr;
  }
  // Done last, so a refused object leaves no symbol behind. The node link set below is what
  // IoObjectOf follows.
  SymbolEntry* symbol = DeclareSymbol(&o->position, nameId, SYM_IO_OBJECT);
  if (!symbol)
    return nullptr;
  symbol->node = o;
  return o;
}

// ---- allocation

void ChooseDirectionRoutine(uint32_t m, uint32_t p, uint8_t* byte, const char** routine,
                            bool bitOutput) {
  const char* chosen = "_io_direction_lo";
  if (m == M_BIT) {
    *byte = p == kNoPin ? 0 : static_cast<uint8_t>(1u << (p & 7));
    if (bitOutput) {
      if (p == kIo11) {
        chosen = "_bit_output_ext";
        *byte = 1;
      } else {
        chosen = p < 8 ? "_bit_output_lo1" : "_bit_output_hi";
      }
      // IO_3 to IO_5 have their own routine, which takes the mask moved down by three: IO_4 has
      // 0x10, which becomes 0x02.
      if (p >= 3 && p <= 5) {
        chosen = "_bit_output_lo2";
        *byte = static_cast<uint8_t>(*byte >> 3);
      }
    } else if (p > 7) {
      chosen = "_io_direction_hi";
    }
  }
  if (routine)
    *routine = chosen;
}

// Finds the model's row, tests the request against the resources taken so far and builds the call
// record plus, for some models, an auxiliary one. Tests and claims run on a copy of the state that
// is written back once no conflict is possible, so a refused request changes nothing.
IoAllocation AllocateIoResources(const IoRequest& R, const SourcePosition* position) {
  IoAllocation out{};
  IoCallRecord& rec = out.call;
  IoState& io = Io();
  uint32_t m = R.model, d = R.direction, p = R.pin;
  // 1
  if (m == M_PULLUPS || m == M_SERVPIN_NO_PULLUP) {
    if (m == M_PULLUPS)
      io.resources.controlFlags |= IO_CTL_IO_PULLUPS;
    else
      io.resources.controlFlags &= ~uint32_t{IO_CTL_SERVICE_PIN_PULLUP};
    return out;
  }
  // 2
  uint32_t index = 1;
  while (index < kIoRowCount && !(kIoRows[index].model == m && kIoRows[index].direction == d))
    ++index;
  if (index == kIoRowCount) {
    rec.status = IO_NO_ROW;
    return out;
  }
  if (m == M_KESTRIXWIRE && R.masterSlave == MS_SLAVE)
    index += kSlaveRowStep;
  const IoModelRow& row = kIoRows[index];
  // 3
  uint32_t n = m == M_TOUCH_TIMING && d == IO_DIR_OUTPUT ? R.pinOption : p;
  uint32_t pinBit, pins, outs;
  // With one permitted position the masks are shifted to it and the object's pin is not consulted;
  // DeclareIoObject has checked it with kPinRules. Kestrixwire with 0x100 gives 0x7 << 8 = 0x700,
  // that is IO_8 to IO_10.
  if (BitCount(row.allowedPins) >= 2) {
    pinBit = n < 32 ? 1u << n : 0;
    pins = row.pinMask << n;
    outs = row.outputMask << n;
  } else {
    pinBit = row.allowedPins;
    uint32_t shift = static_cast<uint32_t>(__builtin_ctz(row.allowedPins));
    pins = row.pinMask << shift;
    outs = row.outputMask << shift;
  }
  // Drops bits above IO_11, the last pin.
  pins &= 0xfff;
  outs &= 0xfff;
  // The spi rows have an output mask of 0, because the directions depend on the mode: IO_9 for a
  // slave, IO_8 and IO_10 for a master, IO_8 and IO_9 for a master with the kestrixwire option.
  if (m == M_SPI)
    outs = R.masterSlave == MS_SLAVE ? 0x200 : R.kestrixwire ? 0x300 : 0x500;
  // 4
  if (!(pinBit & row.allowedPins)) {
    rec.status = IO_PIN_NOT_ALLOWED;
    return out;
  }
  // 5
  IoResourceState S = io.resources;
  // Returns a fresh allocation, so a half-built record or auxiliary call cannot reach the caller.
  auto conflict = [] {
    IoAllocation failed{};
    failed.call.status = IO_CONFLICT;
    return failed;
  };
  uint32_t invert = R.invert;
  uint32_t initialValue = R.initialValue;
  // 6
  if (row.kind == KIND_BUS) {
    // A bus excludes other objects declared before it and other bus models. Two allocations are
    // allowed, which is what one object of both directions uses up.
    if (S.nonBus || (S.busModel && S.busModel != m) || S.busCount >= 2)
      return conflict();
    ++S.busCount;
    S.busModel = m;
  } else {
    // Once a bus exists it occupies IO_0 to IO_10, so just a pin above 10 is still available.
    if (S.busModel && p <= 10)
      return conflict();
    S.nonBus = 1;
  }
  // 7
  if (row.kind == KIND_TIMER) {
    bool input = d == IO_DIR_INPUT;
    if (d != IO_DIR_INPUT && d != IO_DIR_OUTPUT) {
      rec.status = IO_PIN_NOT_ALLOWED;
      return out;
    }
    // t is 0 for the first timer/counter and 1 for the second. An input reaches the second just
    // from IO_4 with ded, an output from a pin other than IO_0.
    uint32_t t = (input && p == 4 && R.muxDed == CHOICE_DED) || (!input && p != 0) ? 1 : 0;
    // Edgelog starts on the first timer/counter and takes the second as well further down.
    if (m == M_EDGELOG)
      t = 0;
    uint16_t control = row.tcControl;
    uint8_t clock = row.clock;
    // 255 means no clock option was given, and the row's default stays.
    if (R.clock != 255)
      clock = static_cast<uint8_t>(R.clock & 7);
    if (input && invert)
      control |= 0x02;
    if (m == M_TRIAC || m == M_TRIAC_LEVEL || m == M_STRETCHED_TRIAC) {
      if (R.clockEdge == 1)
        control |= 0x02;
      else if (R.clockEdge == 3)
        control |= 0x0c;
      // For triacs the initial value takes the place of the invert flag and so ends up in bit 1 of
      // the routine's byte in step 19.
      invert = initialValue;
      if (m == M_STRETCHED_TRIAC)
        S.triacDivisor[R.muxDed == CHOICE_MUX ? 0 : 1] = R.divisor;
    }
    // Several inputs may share the first timer/counter, switched by the select call. Dualslope,
    // quadrature and edgelog cannot share: such a model is refused if there is an owner, and
    // refuses later ones if it is the owner.
    if (input && t == 0) {
      if (S.pinOwner[p])
        return conflict();
      // With no owner this reads row 0, whose model 0 matches none of the models compared.
      uint32_t owner = kIoRows[S.tcOwner[0]].model;
      if (S.tcOwner[0] && (owner == M_DUALSLOPE || owner == M_QUADRATURE || owner == M_EDGELOG))
        return conflict();
      if ((m == M_DUALSLOPE || m == M_QUADRATURE || m == M_EDGELOG) && S.tcOwner[0])
        return conflict();
      out.hasAuxiliary = true;
      // Packs the input pin, three control bits and the clock into the first byte. Ontime on IO_5
      // has control 0x0489 and clock 2, so the bytes are 0x40 + 0x10 + 2 = 0x52 and 0x89.
      out.auxiliary =
          Call("_select_input_fn",
               {((p - 4) << 6) + (((control >> 8) << 2) & 0x38) + clock, control & 0xffu});
      S.pinOwner[p] = index;
    }
    if (t == 1 && S.tcOwner[1])
      return conflict();
    if (t == 0) {
      // Inputs may share with inputs, but not with an output that runs on this timer/counter.
      if (input && S.tcOwner[0] && kIoRows[S.tcOwner[0]].direction == IO_DIR_OUTPUT)
        return conflict();
      // Two bits of the control flags select which of IO_4 to IO_7 feeds the first timer/counter.
      // The last input declared decides their starting value.
      if (input)
        S.controlFlags = (S.controlFlags & ~uint32_t{IO_CTL_TC1_INPUT_MASK}) | ((p - 4) << 6);
      else if (m == 5 || m == 10 || m == M_TRIAC || m == M_TRIAC_LEVEL || m == M_STRETCHED_TRIAC)
        S.controlFlags = (S.controlFlags & ~uint32_t{IO_CTL_TC1_INPUT_MASK}) |
                         (((R.pinOption - 4) << 6) & IO_CTL_TC1_INPUT_MASK);
    }
    // Dualslope is an input but also drives a pin, so it needs a timer/counter of its own and its
    // output pin like an output does. That pin is IO_0 or IO_1, by the number of the
    // timer/counter.
    if (!input || m == M_DUALSLOPE) {
      if (S.tcOwner[t])
        return conflict();
      S.controlFlags |= IO_CTL_TC1_OUTPUT << t;
      uint32_t owned = m == M_DUALSLOPE ? t : p;
      if (S.pinOwner[owned])
        return conflict();
      S.pinOwner[owned] = index;
    }
    S.tcControl[t] = control;
    S.tcClock[t] = clock;
    S.tcOwner[t] = index;
    if (m == M_EDGELOG) {
      if (S.tcOwner[1])
        return conflict();
      // The second timer/counter gets the same control word with the invert bit flipped: 0x0489 on
      // the first gives 0x048b on the second.
      S.tcControl[1] = control ^ 0x02;
      S.tcClock[1] = clock;
      S.tcOwner[1] = index;
    }
    rec.clockRoutine = m == M_EDGELOG ? "_io_set_clock_x2" : "_io_set_clock";
    // MakeIoCall ORs this into the clock argument, so the routine knows which timer/counter is
    // meant.
    rec.tcSelector = t == 1 ? 0x80 : 0;
    if (m == M_STRETCHED_TRIAC) {
      rec.secondRoutine = "_triacStrMax";
      rec.tcNumber = t;
    }
  }
  // 8
  if (row.kind == KIND_SERIAL) {
    // The I2C models on IO_0 do not use the serial pins and are exempt. Otherwise the unit has one
    // owner, shared by the same model, among the magnetic card models, or among the I2C models on
    // IO_8. The first owner stays recorded.
    if (m != 35 && m != 36 && m != 39 && m != 40) {
      auto magnetic = [](uint32_t x) { return x >= M_MAGCARD && x <= M_MAGCARD_BITSTREAM; };
      auto i2cOnIo8 = [](uint32_t x) { return x == 33 || x == 34 || x == 37 || x == 38; };
      if (!S.serialOwner) {
        S.serialOwner = index;
      } else {
        uint32_t owner = kIoRows[S.serialOwner].model;
        if (owner != m && !(magnetic(owner) && magnetic(m)) && !(i2cOnIo8(owner) && i2cOnIo8(m)))
          return conflict();
      }
    }
    if (m == M_SCI) {
      S.sciUsed = 1;
      S.sciTwoStopBits = R.twoStopBits;
      S.sciBaudSetting = R.baudCode == kNoBaud ? 0 : R.baudCode;
      S.sciParity = R.parity;
    } else if (m == M_SPI) {
      S.spiUsed = 1;
      // Bit 0 marks the master and bit 1 the kestrixwire option; _io_spi_init receives both in its
      // first byte.
      S.spiMode = (R.masterSlave == MS_MASTER ? 1 : 0) | (R.kestrixwire ? 2 : 0);
      // Clock in the low three bits, 0x08 when not inverted and 0x10 for clock edge 1. Without a
      // clock option 255 & 7 gives 7, so a plain object with edge 1 has 0x1f.
      S.spiClockBits = (R.clock & 7) | (R.invert ? 0 : 0x08) | (R.clockEdge == 1 ? 0x10 : 0);
      rec.clockRoutine = "_io_spi_clock";
    }
  }
  // 9
  if (row.kind == KIND_BUS)
    S.busMasterSlave = R.masterSlave;
  // 10
  uint8_t byte = static_cast<uint8_t>(p);
  const char* routine = RowRoutine(row);
  if (row.kind == KIND_DIRECT) {
    S.directOutputs |= outs;
    if (m == M_BIT)
      S.bitOutputs |= outs;
    if (row.ownsPins) {
      // Objects of the same model may share a pin, for instance a touch input and a touch output.
      if (S.pinOwner[n] && kIoRows[S.pinOwner[n]].model != m)
        return conflict();
      S.pinOwner[n] = index;
      // Bitshift occupies two neighbouring pins, and the second gets the same owner.
      if (m == M_BITSHIFT && n + 1 < kIoPins)
        S.pinOwner[n + 1] = index;
    }
    out.hasAuxiliary = true;
    uint8_t auxByte = static_cast<uint8_t>(pins & 0xff);
    const char* auxRoutine = nullptr;
    // For bit objects the byte is replaced by the single pin's mask; other models keep their mask
    // of pins.
    ChooseDirectionRoutine(m, p, &auxByte, &auxRoutine, false);
    out.auxiliary = Call(auxRoutine, {auxByte});
  }
  // 11
  if (m == M_LEVELDETECT || m == M_WIEGAND) {
    // Leveldetect and wiegand pins must not overlap, even within one model.
    if (S.levelDetectPins & pins)
      return conflict();
    S.levelDetectPins |= pins;
  }
  // 12
  if ((row.kind == KIND_SERIAL || m == M_SERIAL || m == M_BITSHIFT) && R.baudCode != kNoBaud &&
      m != M_SCI)
    S.baudCode = R.baudCode;
  // 13
  if (m == M_SERIAL && d == IO_DIR_OUTPUT)
    initialValue = 1;
  // 14
  if (row.ownsPins) {
    // Bitshift claims just its first pin. Input and output rows both drive that one, but differ on
    // the second (masks 0x1 and 0x3), so claiming both would stop an input and an output from
    // sharing their pins.
    uint32_t own = m == M_BITSHIFT ? (1u << p) : pins;
    // The XOR marks pins whose recorded direction differs from the wanted one. Sharing a claimed
    // pin is a conflict just where that is so.
    if ((own & S.claimedPins) & (S.directions ^ outs))
      return conflict();
    S.claimedPins |= own;
    S.directions = (S.directions & ~own) | (outs & own);
    if (m == M_DUALSLOPE) {
      // The division binds tighter than the shift: selector 0x80 gives 1 << 1 = 2, and 0 gives 1.
      uint32_t b = 1u << rec.tcSelector / 0x80; // IO_0 for T/C 1, IO_1 for T/C 2
      if (S.claimedPins & b)
        return conflict();
      S.claimedPins |= b;
      S.directions |= b;
    }
  } else {
    // Objects that claim nothing may lie over claimed pins, whose direction then stays as it is.
    uint32_t free = pins & ~S.claimedPins;
    S.directions = (S.directions & ~free) | (outs & free);
  }
  // 15
  uint32_t tcPins = (S.controlFlags >> 4) & 0x3;
  if (tcPins & S.bitOutputs)
    return conflict();
  if (tcPins & S.directOutputs) {
    ReportWarning(335, position);
    S.directOutputs &= ~tcPins;
  }
  // 16
  io.resources = S;
  IoResourceState& state = io.resources;
  // 17
  rec.farFlag = row.far;
  // 18
  if (d == IO_DIR_OUTPUT || m == M_BITSHIFT) {
    if (p <= 10)
      state.initialLevels = (state.initialLevels & ~pins) | ((initialValue << p) & pins);
    else
      state.io11Level = initialValue;
  }
  if (m == M_BIT && d == IO_DIR_OUTPUT)
    ChooseDirectionRoutine(M_BIT, p, &byte, &routine, true);
  else if (m == M_BIT && p == kIo11) {
    routine = "_bit_input_ext";
    byte = static_cast<uint8_t>(1u << (p - kIo11));
  }
  if (m == M_KESTRIXWIRE && R.clockEdge == 2) {
    routine = R.masterSlave == MS_SLAVE ? "_kestrixwire_inv_slave" : "_kestrixwire_inv_master";
    state.initialLevels |= 0x100;
  }
  // 19
  if (BitCount(row.allowedPins) >= 2) {
    if (row.kind == KIND_TIMER) {
      uint32_t t = rec.tcSelector ? 1 : 0;
      // The cut to eight bits removes the offset of 4 from input pins: IO_5 gives 0x140, which
      // leaves 0x40. Outputs pass the invert flag in bit 1 and the timer/counter in bit 0.
      byte = static_cast<uint8_t>(d == IO_DIR_INPUT ? (p << 6) + t : (invert ? 2 : 0) + t);
    } else if (m == M_TOUCH || m == M_WIEGAND) {
      byte = static_cast<uint8_t>(pins & 0xff);
    }
    // Output pin first, then the object's pin, as masks.
    if (m == M_TOUCH_TIMING) {
      rec.bytes[rec.byteCount++] = static_cast<uint8_t>(1u << R.pinOption);
      rec.bytes[rec.byteCount++] = static_cast<uint8_t>(1u << p);
    } else {
      rec.bytes[rec.byteCount++] = byte;
    }
  }
  // Follows the mask of both pins with that of the upper one: IO_2 gives 0x0c and then 0x08.
  if (m == M_WIEGAND)
    rec.bytes[rec.byteCount++] = static_cast<uint8_t>(2u << p);
  // These routines take an extra flag byte with invert in bit 1 and clock edge 1 in bit 0. A plain
  // magcard has no such byte and moves to _magt2_input when one of the two options is used.
  if (m == 28 || m == M_MAGCARD_BITSTREAM || (m == M_MAGCARD && (R.invert || R.clockEdge == 1))) {
    if (m == M_MAGCARD)
      routine = "_magt2_input";
    rec.bytes[rec.byteCount++] =
        static_cast<uint8_t>((R.invert ? 2 : 0) | (R.clockEdge == 1 ? 1 : 0));
  }
  // The last byte is the mask of the timeout or select pin, or 0 without one.
  if (m >= M_WIEGAND && m <= M_KESTRIXWIRE)
    rec.bytes[rec.byteCount++] =
        static_cast<uint8_t>(R.pinOption == kNoPin ? 0 : 1u << (R.pinOption & 7));
  if (m == M_DUALSLOPE) {
    uint32_t b = rec.tcSelector ? 2 : 1;
    state.initialLevels |= b;
    // IO_4 on the first timer/counter gives 0x11 and b is 0x01, so the bytes are 0x11, 0x01, or
    // 0x11 twice when inverted.
    uint32_t value = (1u << p) | b;
    rec.bytes[rec.byteCount++] = static_cast<uint8_t>(value);
    rec.bytes[rec.byteCount++] = static_cast<uint8_t>(invert ? value : b);
  }
  if (m == M_EDGELOG_SINGLE) {
    state.edgelogUsed = 1;
    // The pin byte is needed again for the start-up call in step 12 of NextIoInitCall.
    state.edgelogByte = rec.bytes[0];
  }
  // 20
  rec.routine = routine;
  rec.status = IO_OK;
  return out;
}

// Handles routines that are far by default. With nosiofar the far flag is taken off the routine's
// symbol; otherwise the use of a far routine is recorded.
void NoteFarSerialRoutine(const IoCallRecord& record) {
  if (!record.farFlag || !record.routine)
    return;
  if (gState.codegen.nosiofar == 1) {
    if (SymbolEntry* routine = LookupSymbol(record.routine, SYM_FUNCTION))
      routine->data.function.storage &= ~uint16_t{STORAGE_FAR};
    return;
  }
  Io().usage.farSerialUsed = true;
}

void EnableIoPullups() {
  Io().resources.controlFlags |= IO_CTL_IO_PULLUPS;
}

void DisableServicePinPullup() {
  Io().resources.controlFlags &= ~uint32_t{IO_CTL_SERVICE_PIN_PULLUP};
}

// ---- the initialisation sequence

IoCallRecord NextIoInitCall() {
  IoState& io = Io();
  IoResourceState& s = io.resources;
  // The step is kept in the state, so each call resumes after the step that produced the last
  // record. Steps with nothing to set up are passed over, and after step 12 the end status is
  // returned until ResetIoObjectState.
  while (io.initStep < 12) {
    switch (++io.initStep) {
    case 1: {
      uint32_t byte1 = 0;
      uint32_t mask = s.directions;
      uint32_t levels = s.initialLevels;
      // A parallel bus replaces the collected directions and levels of the control pins, because
      // they depend on the master or slave mode: 0x300 for a master, 0x400 for a slave, none for
      // slave B.
      if (s.busModel == M_PARALLEL) {
        byte1 |= 0x40;
        if (s.busMasterSlave == MS_MASTER) {
          byte1 |= 0x80;
          mask = 0x300;
        } else {
          mask = s.busMasterSlave == MS_SLAVE_B ? 0 : 0x400;
        }
        levels = 0x700;
      } else if (s.busModel == M_MUXBUS) {
        levels = 0x600;
      }
      // IO_11 does not fit into the four bytes, so its direction is set aside for step 8. This
      // step has to come first.
      s.io11Direction = (mask >> 11) & 1;
      mask &= 0x7ff;
      // A record without routine marks the configuration bytes. Directions 0x503 with levels 0x100
      // give 0x03, then 5 << 3 | 1 = 0x29, then 0x00 and the control flags.
      IoCallRecord r =
          Call(nullptr, {mask & 0xff, byte1 | (((mask >> 8) & 7) << 3) | ((levels >> 8) & 7),
                         levels & 0xff, s.controlFlags});
      return r;
    }
    case 2:
    case 3: {
      uint32_t t = io.initStep - 2;
      if (s.triacDivisor[t])
        return Call("_triacStrInit", {t, s.triacDivisor[t]});
      break;
    }
    case 4:
    case 5: {
      uint32_t t = io.initStep - 4;
      if (s.tcOwner[t])
        return Call(
            t ? "_init_timer_counter2" : "_init_timer_counter1",
            {(s.tcControl[t] >> 8) | (uint32_t{s.tcClock[t]} << 4), s.tcControl[t] & 0xffu});
      break;
    }
    case 6:
      if (s.sciUsed && s.sciParity)
        return Call("_io_sci_parity", {s.sciParity});
      break;
    case 7:
      // With multipleBaud, MakeIoCall puts the baud call in front of each input or output of an
      // object with a baud code, so there is no common setting to make or compare.
      if (gState.codegen.multipleBaud)
        break;
      if (io.usage.differentBauds)
        ReportError(231, nullptr);
      // No call is produced for code 0.
      if (s.baudCode)
        return Call("_init_baud", {s.baudCode});
      break;
    case 8:
      if (s.io11Direction)
        return Call("_io_direction_hi", {8, 1});
      break;
    case 9:
      if (s.io11Level == 1)
        return Call("_bit_output_ext", {1, 1});
      break;
    case 10:
      if (s.sciUsed)
        return Call("_io_sci_init", {(s.sciBaudSetting & 0xff) + (s.sciTwoStopBits ? 2 : 0),
                                     (s.sciBaudSetting >> 8) & 0xff});
      break;
    case 11:
      if (s.spiUsed)
        return Call("_io_spi_init", {s.spiMode, s.spiClockBits});
      break;
    case 12:
      if (s.edgelogUsed)
        return Call("edgelog_setup_single", {s.edgelogByte, 255, 255});
      break;
    }
  }
  IoCallRecord end{};
  end.status = IO_END_OF_SEQUENCE;
  return end;
}

void AddIoInitCalls() {
  IoState& io = Io();
  IoCallRecord r;
  while ((r = NextIoInitCall()).status == IO_OK) {
    // The record without routine is the configuration, which is stored as bytes and not called.
    if (!r.routine) {
      if (r.byteCount != 4) {
        ReportTrap(117);
        continue;
      }
      memcpy(io.configBytes, r.bytes, sizeof io.configBytes);
      continue;
    }
    TreeNode* chain = nullptr;
    TreeNode** link = &chain;
    bool edgelog = strcmp(r.routine, "edgelog_setup_single") == 0;
    for (uint16_t i = 0; i < r.byteCount; ++i) {
      uint32_t value = r.bytes[i];
      // Bytes 1 and 2 form one 16-bit argument: 255 * 256 + 255 = 65535. The loop ends after it,
      // so the call has two arguments.
      if (edgelog && i == 1)
        value = value * 256 + r.bytes[2];
      *link = MakeIntConstant(nullptr, CS_SMALLEST, value);
      link = &(*link)->next;
      if (edgelog && i == 1)
        break;
    }
    TreeNode* call = MakeNamedCall(nullptr, r.routine, chain);
    if (call && call->kind == NK_CALL &&
        (strcmp(r.routine, "_io_sci_init") == 0 || strcmp(r.routine, "_io_spi_init") == 0))
      static_cast<CallNode*>(call)->flags |= CALL_SCI_SPI;
    // Put at the front one by one, so the calls run in the reverse of the order in which
    // NextIoInitCall gives them, and ahead of statements already in the list.
    AddInitStatement(MakeExprStatement(call), true);
  }
  if (r.status != IO_END_OF_SEQUENCE)
    ReportTrap(118);
}

// ---- calls of an object's routines

TreeNode* MakeIoCall(uint16_t operation, const SourcePosition* position, TreeNode* arguments) {
  if (!arguments) {
    ReportError(151, position);
    return nullptr;
  }
  TreeNode* identifier = DetachFirst(&arguments);
  IoObjectDeclNode* object = IoObjectOf(identifier);
  Chain chain;
  int error = 0;
  const char* routine = nullptr;
  TreeNode* baudCall = nullptr;
  auto fail = [&error](int number) {
    if (!error)
      error = number;
  };
  const IoCallRecord* record = nullptr;
  if (!object) {
    fail(152);
  } else {
    uint32_t m = object->model;
    IoModelWords w = IoModelWordsOf(m);
    // 2
    switch (operation) {
    case IO_OP_OUT:
      record = object->outputCall;
      break;
    case IO_OP_SELECT:
      record = w.a & IO_A_SELECT ? object->auxiliaryCall : nullptr;
      break;
    case IO_OP_SET_CLOCK:
      // A record from either direction will do, as it carries the clock routine and the selector.
      // Records without a clock routine count as unsupported (153).
      if ((w.a & IO_A_CLOCK) && !(m == M_PULSECOUNT && object->direction == IO_DIR_INPUT))
        record = object->outputCall ? object->outputCall : object->inputCall;
      if (record && !record->clockRoutine)
        record = nullptr;
      break;
    case IO_OP_SET_DIRECTION:
      record = w.a & IO_A_SET_DIRECTION ? object->auxiliaryCall : nullptr;
      break;
    case IO_OP_SET_TERMINAL_COUNT:
      record = w.c & IO_C_FREQUENCY ? object->outputCall : nullptr;
      break;
    case IO_OP_CHANGE_INIT:
      record = w.a & IO_A_CHANGES_EVENT ? object->inputCall : nullptr;
      routine = "_io_change_init";
      break;
    default: // io_in
      record = object->inputCall;
      break;
    }
    if (!record)
      fail(153);
    // 3
    bool io = operation == IO_OP_IN || operation == IO_OP_OUT;
    // The I2C models with stop condition take their fourth argument in front: (a, b, c, d) becomes
    // (d, a, b, c). This precedes the removal of the value, so for an output d is taken as the
    // value.
    if (!error && io && (m == 34 || m == 36 || m == 38 || m == 40) && ChainLength(arguments) >= 4) {
      TreeNode** link = &arguments;
      for (int i = 0; i < 3; ++i)
        link = &(*link)->next;
      TreeNode* fourth = *link;
      *link = fourth->next;
      fourth->next = arguments;
      arguments = fourth;
    }
    // 4
    bool leading = operation != IO_OP_CHANGE_INIT && operation != IO_OP_SET_CLOCK &&
                   operation != IO_OP_SET_TERMINAL_COUNT;
    TreeNode* value = nullptr;
    if (!error && leading) {
      routine = record->routine;
      if (!routine)
        fail(153);
      TreeNode* selection = nullptr; // the first byte with the input the argument selects
      if (!error && operation == IO_OP_SELECT && arguments) {
        if (!(w.a & IO_A_SELECT_ARGUMENT)) {
          fail(208);
        } else {
          // The argument replaces the low three bits of the select byte: 0x52 with argument 5
          // gives 0x50 | 5 = 0x55. The mask keeps a larger argument out of the pin bits.
          TreeNode* input = MakeBinaryExpr(OP_AND, DetachFirst(&arguments),
                                           MakeIntConstant(position, CS_SMALLEST, 7));
          selection = MakeBinaryExpr(
              OP_OR, MakeIntConstant(position, CS_SMALLEST, record->bytes[0] & 0xf8), input);
        }
      }
      for (uint16_t i = 0; !error && i < record->byteCount; ++i)
        chain.Add(i == 0 && selection ? selection
                                      : MakeIntConstant(position, CS_SMALLEST, record->bytes[i]));
      if (!error && operation == IO_OP_OUT) {
        value = DetachFirst(&arguments);
        if (!value)
          fail(169);
      } else if (!error && operation == IO_OP_SET_DIRECTION) {
        value = DetachFirst(&arguments);
        if (!value)
          value = MakeIntConstant(position, CS_SMALLEST, object->direction == IO_DIR_INPUT ? 0 : 1);
      }
    }
    // 5
    if (!error && io && m == M_BITSHIFT) {
      // The bit count may be given in the call, else the declared count is used. Bit 7 tells the
      // routine the clock edge: 16 bits with an edge other than 2 pass 16 + 128 = 144.
      TreeNode* count = DetachFirst(&arguments);
      uint16_t bits = static_cast<uint16_t>(object->bitCount);
      if (count) {
        if (ClassOf(count) >= VC_UNTYPED) {
          fail(125);
          FreeTree(&count);
        } else {
          count = ConvertValueClass(count, VC_U8, false);
          count = MakeBinaryExpr(OP_AND, count, MakeIntConstant(position, CS_SMALLEST, 127));
        }
      } else {
        count = MakeIntConstant(position, CS_SMALLEST, bits & 127);
      }
      if (count && object->clockEdge != 2)
        count = MakeBinaryExpr(OP_ADD, count, MakeIntConstant(position, CS_SMALLEST, 128));
      if (count) {
        // The count follows the value.
        if (value) {
          value->next = count;
        } else {
          value = count;
        }
      }
    }
    // With no address the routine that repeats the last access is called. For an output the value
    // has been detached already, so an empty rest means the address is missing.
    if (!error && io && m == M_MUXBUS && !arguments)
      routine = operation == IO_OP_IN ? "_muxbus_reread" : "_muxbus_rewrite";
    if (!error && io && object->baudCode >= 0) {
      Io().usage.baudCallMade = true;
      if (gState.codegen.multipleBaud)
        baudCall = MakeNamedCall(
            position, "_init_baud",
            MakeIntConstant(position, CS_SMALLEST, static_cast<uint16_t>(object->baudCode)));
    }
    // 6
    if (!error && operation == IO_OP_CHANGE_INIT) {
      uint16_t& slot = object->ioChangeSlot;
      CodegenState& cg = gState.codegen;
      // An object holding the update slot cannot also be used with a change slot.
      if (slot == kIoUpdateSlot) {
        fail(170);
      } else {
        // The slot is given out at the first such call and used again by later ones for the same
        // object. The limit leaves slots 0 to 14.
        if (slot == kNoIoChangeSlot) {
          if (cg.ioChangesCount > 14)
            fail(75);
          else
            slot = cg.ioChangesCount++;
        }
        if (!error) {
          chain.Add(MakeIntConstant(position, CS_SMALLEST, slot));
          if (!arguments)
            chain.Add(MakeIoCall(IO_OP_IN, position, CopyExprTree(identifier)));
        }
      }
    }
    // 7
    if (!error && operation == IO_OP_SET_CLOCK) {
      TreeNode* clock = DetachFirst(&arguments);
      uint16_t selector = record->tcSelector;
      if (!clock) {
        fail(136);
      } else if (m == M_SPI) {
        // The spi clock call needs three arguments: clock, edge and invert. Edge 1 and invert 0
        // give 0x10 | 0x08 = 0x18, which is combined with the clock.
        if (ChainLength(arguments) != 2) {
          fail(136);
        } else {
          TreeNode* edge = arguments;
          TreeNode* invertChoice = arguments->next;
          if (IsIntConstant(edge) && IsIntConstant(invertChoice))
            selector = static_cast<uint16_t>((ConstantValueOf(edge) == 1 ? 0x10 : 0) |
                                             (ConstantValueOf(invertChoice) == 0 ? 0x08 : 0));
          FreeTree(&arguments);
        }
      } else if (arguments) {
        fail(136);
      }
      if (!error) {
        routine = record->clockRoutine;
        chain.Add(selector ? MakeBinaryExpr(OP_OR, clock,
                                            MakeIntConstant(position, CS_SMALLEST, selector))
                           : clock);
      } else {
        // The clock has left the argument chain, so the common clean-up would miss it.
        FreeTree(&clock);
      }
    }
    // 10
    if (!error && operation == IO_OP_SET_TERMINAL_COUNT) {
      routine = record->routine;
      // The stretched triac uses its second routine here and passes the timer/counter number, 0 or
      // 1, ahead of the single argument.
      if (m == M_STRETCHED_TRIAC) {
        if (ChainLength(arguments) != 1) {
          fail(136);
        } else {
          routine = record->secondRoutine;
          chain.Add(MakeIntConstant(position, CS_SMALLEST, record->tcNumber));
          chain.Add(DetachFirst(&arguments));
        }
      }
    }
    // 8
    if (!error) {
      chain.Add(value);
      // Cleared after the hand-over, so the chain is the one owner and the releases below do not
      // free the nodes twice.
      value = nullptr;
      chain.Add(arguments);
      arguments = nullptr;
    }
    // Just after an error is there still a value here; the clean-up of step 11 lies outside its
    // scope.
    FreeTree(&value);
    // 9
    if (!error && m == M_TOUCH_TIMING && io) {
      // Used when the declaration gave no timing, so the routine receives three timing arguments
      // in either case.
      uint16_t fallback[3] = {4, 4, 15};
      for (int i = 0; i < 3; ++i)
        chain.Add(MakeIntConstant(position, CS_SMALLEST,
                                  object->timingGiven ? object->timing[i] : fallback[i]));
    }
    if (!error && !routine)
      fail(153);
  }
  // 11
  if (error) {
    ReportError(error, position);
    TreeNode* built = chain.Take();
    FreeTree(&built);
    FreeTree(&baudCall);
    FreeTree(&identifier);
    FreeTree(&arguments);
    return nullptr;
  }
  TreeNode* call = MakeNamedCall(position, routine, chain.Take());
  // A call without a known return type is given void, so later typing finds a type.
  if (call && IsExprKind(call->kind) && !static_cast<ExprNode*>(call)->type)
    static_cast<ExprNode*>(call)->type = BasicType(PT_VOID);
  FreeTree(&identifier);
  // The comma expression runs the baud setting before the transfer and keeps the transfer's value
  // as the result.
  if (baudCall)
    return MakeComma(baudCall, call);
  return call;
}

// ---- the initialisation statements

void AddInitStatement(TreeNode* statement, bool atFront) {
  if (!statement)
    return;
  IoState& io = Io();
  if (atFront) {
    statement->next = io.initHead;
    io.initHead = statement;
    // The first statement is also the last, and without this a later append would replace the
    // head.
    if (!io.initTail)
      io.initTail = statement;
    return;
  }
  if (io.initTail)
    io.initTail->next = statement;
  else
    io.initHead = statement;
  io.initTail = statement;
}

void ResetIoObjectState() {
  IoState& io = Io();
  io.resources = IoResourceState{};
  // The service pin's pull-up is on unless DisableServicePinPullup clears it, so that call has to
  // come after this reset.
  io.resources.controlFlags = IO_CTL_SERVICE_PIN_PULLUP;
  io.usage = IoUsage{};
  // NoteBaudCode takes a negative value as "none yet"; 0 would count as a code already seen.
  io.usage.firstBaud = -1;
  io.initStep = 0;
  memset(io.configBytes, 0, sizeof io.configBytes);
}

void CreateInitStatementList() {
  // Just empties the two pointers and releases nothing; FreeInitStatementList is the one that
  // frees the statements.
  Io().initHead = Io().initTail = nullptr;
}

void FreeInitStatementList() {
  FreeTree(&gState.io.initHead);
  // The tail pointed into the released list, and a later append would write through it.
  gState.io.initTail = nullptr;
}
