// I/O objects: the capability words of the models, the calls of an object's routines and the list
// of initialisation statements.
#include "modcomp/sema/io_objects.h"

#include "modcomp/sema/expressions.h"
#include "modcomp/sema/types.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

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

/// The object an argument names, or null.
IoObjectDeclNode* ObjectOf(const TreeNode* argument) {
  if (!argument || argument->kind != NK_IDENTIFIER)
    return nullptr;
  const SymbolEntry* symbol = static_cast<const IdentifierNode*>(argument)->symbol;
  if (!symbol || SymbolClassOf(symbol) != SYM_IO_OBJECT || !symbol->node ||
      symbol->node->kind != NK_IO_OBJECT)
    return nullptr;
  return static_cast<IoObjectDeclNode*>(symbol->node);
}

/// The record of the operation: only io_in is asked for until the I/O built-ins arrive.
const IoCallRecord* RecordOf(uint16_t operation, const IoObjectDeclNode* object) {
  return operation == IO_OP_IN ? object->inputCall : nullptr;
}

} // namespace

IoModelWords IoModelWordsOf(uint32_t model) {
  constexpr uint32_t count = sizeof kModelWords / sizeof kModelWords[0];
  return model < count ? kModelWords[model] : IoModelWords{};
}

TreeNode* MakeIoCall(uint16_t operation, const SourcePosition* position, TreeNode* arguments) {
  if (!arguments) {
    ReportError(151, position);
    return nullptr;
  }
  TreeNode* identifier = DetachFirst(&arguments);
  const IoObjectDeclNode* object = ObjectOf(identifier);
  int error = 0;
  const IoCallRecord* record = nullptr;
  if (!object)
    error = 152;
  else if (!(record = RecordOf(operation, object)) || !record->routine)
    error = 153;
  if (error) {
    ReportError(error, position);
    FreeTree(&identifier);
    FreeTree(&arguments);
    return nullptr;
  }
  // The routine's configuration bytes come first, the caller's arguments after them.
  TreeNode* chain = nullptr;
  TreeNode** link = &chain;
  for (uint16_t i = 0; i < record->byteCount && i < sizeof record->bytes; ++i) {
    *link = MakeIntConstant(position, CS_SMALLEST, record->bytes[i]);
    link = &(*link)->next;
  }
  *link = arguments;
  TreeNode* call = MakeNamedCall(position, record->routine, chain);
  if (call && IsExprKind(call->kind) && !static_cast<ExprNode*>(call)->type)
    static_cast<ExprNode*>(call)->type = BasicType(PT_VOID);
  FreeTree(&identifier);
  return call;
}

void AddInitStatement(TreeNode* statement, bool atFront) {
  if (!statement)
    return;
  IoState& io = gState.io;
  if (atFront) {
    statement->next = io.initHead;
    io.initHead = statement;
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

void ResetIoObjectState() {}

void CreateInitStatementList() {
  gState.io = IoState{};
}

void FreeInitStatementList() {
  FreeTree(&gState.io.initHead);
  gState.io.initTail = nullptr;
}
