// I/O objects: the model words, the declarations with their options, the sharing of the chip's
// I/O resources, the calls of an object's routines and the initialisation sequence and statements.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

constexpr int kIoPins = 12; // IO_0 to IO_11
constexpr uint32_t kNoPin = 255;

/// Bits of an I/O model's word A.
enum IoModelWordA : uint16_t {
  IO_A_INPUT = 0x0001,
  IO_A_OUTPUT = 0x0002,
  IO_A_BIDIRECTIONAL = 0x0004,
  IO_A_UPDATE_EVENT = 0x0008,  // io_update_occurs
  IO_A_CHANGES_EVENT = 0x0010, // io_changes, also io_change_init
  IO_A_CHANGES_BY = 0x0020,    // io_changes ... by
  IO_A_CHANGES_TO = 0x0040,    // io_changes ... to
  IO_A_SET_DIRECTION = 0x0080,
  IO_A_SELECT_ARGUMENT = 0x0100, // io_select with an argument
  IO_A_SELECT = 0x0200,
  IO_A_INITIAL_VALUE = 0x0400,
  IO_A_NUMBITS = 0x0800,
  IO_A_KBAUD = 0x1000,
  IO_A_BAUD = 0x2000,
  IO_A_INVERT = 0x4000,
  IO_A_CLOCK = 0x8000 // "clock" and io_set_clock
};

/// Bits of an I/O model's word B.
enum IoModelWordB : uint16_t {
  IO_B_CLOCKEDGE = 0x0001,
  IO_B_MASTER_SLAVE = 0x0002, // allowed and required
  IO_B_SLAVE_B = 0x0004,
  IO_B_SELECT = 0x0008,
  IO_B_SYNC = 0x0010, // required
  IO_B_TIMEOUT = 0x0020,
  IO_B_MUX_DED = 0x0040,
  IO_B_LONG_SHORT = 0x0080,
  IO_B_INPUT_READY = 0x0100,
  IO_B_OUTPUT_READY = 0x0200,
  IO_B_INPUT_REQUEST = 0x0400,
  IO_B_OUTPUT_REQUEST = 0x0800,
  IO_B_INPUT_PRESERVATION = 0x1000,
  IO_B_LEVEL_PULSE = 0x2000,
  IO_B_TWOSTOPBITS = 0x4000,
  IO_B_KESTRIXWIRE = 0x8000
};

/// Bits of an I/O model's word C.
enum IoModelWordC : uint16_t {
  IO_C_SINGLE_TC = 0x0001,
  IO_C_OUTPUT_PIN = 0x0004,
  IO_C_TIMING = 0x0008,
  IO_C_FREQUENCY = 0x0020, // a frequency value and io_set_terminal_count
  IO_C_PARITY = 0x0040
};

/// The three capability words of a model.
struct IoModelWords {
  uint16_t a, b, c;
};

/// Allocation statuses.
enum IoStatus : uint32_t {
  IO_OK = 0,
  IO_END_OF_SEQUENCE = 1,
  IO_PIN_NOT_ALLOWED = 2,
  IO_CONFLICT = 3,
  IO_NO_ROW = 5
};

/// One call of an object's routine, as the allocation chose it. Each holder owns its record.
struct IoCallRecord {
  uint32_t status;     // IoStatus
  const char* routine; // or null
  uint16_t byteCount;  // configuration bytes
  uint8_t bytes[6];    // the routine's leading constant arguments
  const char* clockRoutine;
  uint16_t tcSelector; // 0 T/C 1, 0x80 T/C 2
  uint16_t farFlag;    // a serial routine placed far by default
  const char* secondRoutine;
  uint32_t tcNumber;
};

/// What one allocation gives: the call and the auxiliary (direction or input-selection) call.
struct IoAllocation {
  IoCallRecord call;
  IoCallRecord auxiliary;
  bool hasAuxiliary;
};

/// What the allocator is asked for one direction of an object.
struct IoRequest {
  uint32_t model;
  uint32_t direction; // 1 input, 2 output
  uint32_t pin;
  uint32_t muxDed;
  uint32_t pinOption; // the timeout pin when given, else the select/sync/output pin; kNoPin
  uint32_t clock;     // 255 none
  uint32_t initialValue;
  uint32_t invert;
  uint16_t baudCode; // 0xffff none
  uint32_t masterSlave;
  uint32_t clockEdge;
  uint32_t twoStopBits;
  uint16_t parity;
  uint32_t kestrixwire;
  uint16_t divisor;
};

/// The chip's I/O resources as the declarations so far have taken them, with the pin words.
struct IoResourceState {
  uint16_t tcControl[2]; // T/C 1, T/C 2
  uint8_t tcClock[2];
  uint32_t controlFlags; // I/O configuration byte 3
  uint32_t tcOwner[2];   // row indices; 0 none
  uint32_t serialOwner;
  uint32_t baudCode;
  uint32_t busModel; // 43, 44 or 0
  uint32_t busCount;
  uint32_t nonBus; // an object of another kind exists
  uint32_t directOutputs;
  uint32_t bitOutputs;
  uint32_t levelDetectPins;
  uint32_t busMasterSlave;
  uint32_t pinOwner[kIoPins];
  uint32_t sciUsed, sciTwoStopBits, sciBaudSetting, sciParity;
  uint32_t spiUsed, spiMode, spiClockBits;
  uint32_t edgelogUsed, edgelogByte;
  uint32_t triacDivisor[2];
  // The pin words.
  uint32_t claimedPins; // pins whose direction an object owns
  uint32_t directions;  // 1 = output
  uint32_t initialLevels;
  uint32_t io11Level;
  uint32_t io11Direction;
};

/// Bits of the I/O control flags.
enum IoControlFlag : uint32_t {
  IO_CTL_SERVICE_PIN_PULLUP = 0x04,
  IO_CTL_IO_PULLUPS = 0x08,
  IO_CTL_TC1_OUTPUT = 0x10,
  IO_CTL_TC2_OUTPUT = 0x20,
  IO_CTL_TC1_INPUT_MASK = 0xC0 // input pin - 4
};

/// What the I/O objects of a compile used, for the image tables and the pragmas.
struct IoUsage {
  bool objectDeclared;   // pragma specify_io_clock is refused from then on
  bool baudCallMade;     // an I/O call of an object with a baud rate: enable_multiple_baud refused
  bool differentBauds;   // the objects use different baud codes
  int32_t firstBaud;     // the first baud code stored, -1 none
  bool stretchedTriac;   // STRIAC
  bool io11Used;         // IO11
  bool farSerialUsed;    // SIOCF
  bool sciObject;        // IOSCI
  bool spiObject;        // IOSPI
  uint32_t uartSettings; // UARTFET
  bool levelTriac[2];    // a level-mode triac on T/C 1, T/C 2
  bool writeIoRegisters; // the I/O register settings are to be written
};

/// The I/O state of a compile.
struct IoState {
  IoResourceState resources;
  IoUsage usage;
  uint32_t initStep;      // the step counter of the initialisation sequence
  uint8_t configBytes[4]; // the I/O configuration bytes, once AddIoInitCalls ran
  TreeNode* initHead;     // a chain of statements, run in order
  TreeNode* initTail;
};

/// The built-in ids of the I/O operations.
enum IoOperation : uint16_t {
  IO_OP_CHANGE_INIT = 16,
  IO_OP_IN = 18,
  IO_OP_OUT = 21,
  IO_OP_SELECT = 25,
  IO_OP_SET_CLOCK = 27,
  IO_OP_SET_DIRECTION = 28,
  IO_OP_SET_TERMINAL_COUNT = 74
};

/// The words of the model (all 0 for a model outside the table).
IoModelWords IoModelWordsOf(uint32_t model);
/// The sci model's baud setting of the code (0-9) for the I/O clock in use.
uint16_t SciBaudSetting(uint16_t code);
/// The object an argument names (an identifier of a declared I/O object), or null.
IoObjectDeclNode* IoObjectOf(const TreeNode* argument);

/// A declaration of the pin, direction (0 none) and model, with every option unset.
IoObjectDeclNode* MakeIoObjectDecl(const SourcePosition* position, uint32_t pin, uint32_t direction,
                                   uint32_t model);
/// Applies the option node (released) to the object; errors at the option's position.
void ApplyIoOption(IoObjectDeclNode* object, TreeNode* option);
/// Checks the object, allocates its resources and declares its name; the initial value is
/// released. Null after an error; else the object, which its symbol owns.
IoObjectDeclNode* DeclareIoObject(IoObjectDeclNode* object, uint16_t nameId, TreeNode* initial);
/// Allocates the resources of one direction of an object; warning 335 at the position.
IoAllocation AllocateIoResources(const IoRequest& request, const SourcePosition* position);
/// The routine and configuration byte that set a pin's direction (or drive a bit output).
void ChooseDirectionRoutine(uint32_t model, uint32_t pin, uint8_t* byte, const char** routine,
                            bool bitOutput);
/// Drops the far placement of the record's serial routine, or records that far ones are used.
void NoteFarSerialRoutine(const IoCallRecord& record);
/// The pragmas enable_io_pullups and disable_servpin_pullup.
void EnableIoPullups();
void DisableServicePinPullup();
/// The next step of the initialisation sequence that makes a call; status 1 after the last.
IoCallRecord NextIoInitCall();
/// The initialisation calls at the front of the initialisation statements, and the four I/O
/// configuration bytes.
void AddIoInitCalls();

/// The call of an object's operation; the first argument names the object. Null after an
/// error.
TreeNode* MakeIoCall(uint16_t operation, const SourcePosition* position, TreeNode* arguments);
/// Puts the statement first or after the last one; a null statement is ignored.
void AddInitStatement(TreeNode* statement, bool atFront);
