// Built-in functions, system variables and the built-in message objects: each use becomes a
// call of a named firmware routine, an inline instruction, an operator node or a constant.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// Built-in ids: the keyword values of the built-in functions and system variables, and the
/// ids the compiler gives itself.
enum BuiltinId : uint16_t {
  BI_ABS = 1,
  BI_ADDR_TABLE_INDEX = 2,
  BI_BANK_INDEX = 3,
  BI_CHARGE_PUMP_ENABLE = 6,
  BI_EEPROM_MEMCPY = 8,
  BI_FBLOCK_DIRECTOR = 9,
  BI_GET_FBLOCK_COUNT = 10,
  BI_GET_NV_COUNT = 11,
  BI_NV_LENGTH = 12, // "::nv_len"
  BI_HIGH_BYTE = 13,
  BI_INPUT_IS_NEW = 14,
  BI_IO_CHANGE_INIT = 16,
  BI_IO_EDGELOG_SINGLE_PRELOAD = 17,
  BI_IO_IN = 18,
  BI_IO_IN_READY = 19,
  BI_IO_IN_REQUEST = 20,
  BI_IO_OUT = 21,
  BI_IO_OUT_READY = 22,
  BI_IO_OUT_REQUEST = 23,
  BI_IO_PRESERVE_INPUT = 24,
  BI_IO_SELECT = 25,
  BI_IO_SET_BAUD = 26,
  BI_IO_SET_CLOCK = 27,
  BI_IO_SET_DIRECTION = 28,
  BI_IS_BOUND = 29,
  BI_LOW_BYTE = 30,
  BI_MAKE_LONG = 31,
  BI_MAX = 32,
  BI_MEMCPY = 33,
  BI_MEMSET = 34,
  BI_MIN = 35,
  BI_MSG_RECEIVE = 42,
  BI_MSG_SEND = 43,
  BI_MSG_TAG_INDEX = 44,
  BI_NV_ARRAY_INDEX = 46,
  BI_NV_IN_INDEX = 47,
  BI_NV_TABLE_INDEX = 48,
  BI_POLL = 49,
  BI_PROPAGATE = 50,
  BI_RESP_RECEIVE = 58,
  BI_RESP_SEND = 59,
  BI_SCI_ABORT = 61,
  BI_SPI_GET_ERROR = 64,
  BI_SET_NV_LENGTH = 65, // an assignment to get_nv_length(...)
  BI_SLEEP = 66,
  BI_SWAP_BYTES = 67,
  BI_TOUCH_BIT = 68,
  BI_TOUCH_NEXT = 71,
  BI_TOUCH_RESET = 72,
  BI_IO_SET_TERMINAL_COUNT = 74
};

/// The message objects, by their keyword values.
enum MessageObject : uint16_t {
  MO_MSG_IN = 40,
  MO_MSG_OUT = 41,
  MO_RESP_IN = 56,
  MO_RESP_OUT = 57
};

/// Bits of a message field node's flags.
enum MsgFieldFlag : uint16_t {
  FIELD_ARRAY = 0x0001,  // the field is an array, read and written element by element
  FIELD_MSG_TAG = 0x0002 // msg_out.tag
};

constexpr int kMsgFieldCount = 21;

/// What the built-ins of a compile used, for the node's resources and the image tables.
struct BuiltinState {
  uint16_t fieldNames[kMsgFieldCount]; // the field table's name ids, filled per compile
  TypeNode* fieldTypes[kMsgFieldCount];
  const char* lengthRoutine;   // routine of id 12: get_nv_length, or get_current_nv_length
  bool lengthFunctionUsed;     // ::nv_len was used
  bool directorUsed;           // fblock_director was called
  bool msgTagIndexUsed;        // msg_tag_index or nv_in_index was read
  bool duplicateDetection;     // msg_in.duplicate was read
  bool receiveTransactionRead; // msg_in.duplicate or msg_in.rcvtx was read
  bool msgAddressUsed;         // an address field of a message object was used
  bool responseAddressRead;    // resp_in.addr was read
};

/// Fills the field table's name ids and types; the predefined basic types must exist.
void InitMsgFields();
/// The built-in of the id over the argument list (taken over; null for none); null after an
/// error, which is reported at the position.
TreeNode* MakeBuiltinCall(uint16_t id, const SourcePosition* position, ListNode* arguments);
/// The field of the message object (its keyword value); error 140 for a field it has not.
TreeNode* MakeMsgField(uint16_t object, const SourcePosition* position, uint16_t fieldNameId);
