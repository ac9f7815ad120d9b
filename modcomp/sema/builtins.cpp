// Built-in functions, system variables and the built-in message objects: the routine table, the
// message-object field table and the per-id rules.
#include "modcomp/sema/builtins.h"

#include <string.h>

#include "modcomp/name_pool.h"
#include "modcomp/sema/attributes.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/io_objects.h"
#include "modcomp/sema/message_tags.h"
#include "modcomp/sema/network_variables.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"
#include "modcomp/sema/typing.h"
#include "modcomp/stages.h"
#include "modcomp/state.h"

namespace {

// Turns each use of a built-in function, system variable or message-object field into expression
// tree nodes. MakeBuiltinCall takes over the argument list, checks that extensions are allowed
// where the id needs it, and lets a Builder consume the arguments according to the id; the Builder
// only records an error number, and MakeBuiltinCall reports it and frees what was made.
// MakeMsgField works from the field table instead, and InitMsgFields must have filled that table's
// name ids and types first. Both paths leave marks in gState.builtins, and some in gState.codegen,
// that record what the program used.
constexpr int kRoutineCount = 74;

/// The default routine of each id, indexed by id; null where the id has none. Keep the order.
constexpr const char* kRoutines[kRoutineCount] = {
    nullptr,                // 0
    nullptr,                // 1 abs
    nullptr,                // 2 addr_table_index
    nullptr,                // 3 bank_index
    "_bcd2bin",             // 4
    "_bin2bcd",             // 5
    nullptr,                // 6 charge_pump_enable
    nullptr,                // 7
    "_memcpy8",             // 8 eeprom_memcpy
    "_fblock_director",     // 9
    nullptr,                // 10 get_fblock_count
    nullptr,                // 11 get_nv_count
    "get_nv_length",        // 12 (nv_len)
    nullptr,                // 13 high_byte
    nullptr,                // 14 input_is_new
    "_io_input_value",      // 15 input_value
    nullptr,                // 16 io_change_init
    "edgelog_setup_single", // 17 io_edgelog_single_preload
    nullptr,                // 18 io_in
    nullptr,                // 19 io_in_ready
    nullptr,                // 20 io_in_request
    nullptr,                // 21 io_out
    nullptr,                // 22 io_out_ready
    nullptr,                // 23 io_out_request
    "_io_abort_clear",      // 24 io_preserve_input
    nullptr,                // 25 io_select
    "_io_sci_baud",         // 26 io_set_baud
    nullptr,                // 27 io_set_clock
    nullptr,                // 28 io_set_direction
    nullptr,                // 29 is_bound
    nullptr,                // 30 low_byte
    nullptr,                // 31 make_long
    nullptr,                // 32 max
    "_memcpy8",             // 33 memcpy
    "_memset8",             // 34 memset
    nullptr,                // 35 min
    "_msg_alloc",           // 36
    "_msg_alloc_priority",  // 37
    "_msg_cancel",          // 38
    "_msg_free",            // 39
    nullptr,                // 40 msg_in
    nullptr,                // 41 msg_out
    "_msg_receive",         // 42
    "_msg_send",            // 43
    nullptr,                // 44 msg_tag_index
    nullptr,                // 45
    nullptr,                // 46 nv_array_index
    nullptr,                // 47 nv_in_index
    nullptr,                // 48 nv_table_index
    nullptr,                // 49 poll
    nullptr,                // 50 propagate
    nullptr,                // 51
    nullptr,                // 52
    "_resp_alloc",          // 53
    "_resp_cancel",         // 54
    "_resp_free",           // 55
    nullptr,                // 56 resp_in
    nullptr,                // 57 resp_out
    "_resp_receive",        // 58
    "_resp_send",           // 59
    nullptr,                // 60
    "_io_scispi_abort",     // 61 sci_abort
    "_io_sci_get_error",    // 62 sci_get_error
    "_io_scispi_abort",     // 63 spi_abort
    "_io_sci_get_error",    // 64 spi_get_error
    "set_nv_length",        // 65
    "_sleep",               // 66
    nullptr,                // 67 swap_bytes
    "_touch_bit",           // 68
    "_touch_byte",          // 69
    "_touch_first",         // 70
    "_touch_next",          // 71
    "_touch_reset",         // 72
    nullptr,                // 73
};

/// The touch routines of model 32, for ids 68 to 72.
constexpr const char* kExtTouchRoutines[] = {"ext_touch_bit", "ext_touch_byte", "ext_touch_first",
                                             "ext_touch_next", "ext_touch_reset"};

// The first four kinds get their type in InitMsgFields. FT_FROM_ROUTINE leaves a null type there,
// and MakeMsgField takes that null as the signal to look the type up.
enum FieldType : uint8_t {
  FT_BYTE,             // unsigned short int
  FT_CONST_BYTE,       // const unsigned short int
  FT_BYTE_ARRAY,       // array of unsigned short int
  FT_CONST_BYTE_ARRAY, // array of const unsigned short int
  FT_FROM_ROUTINE      // the type the routine returns, through a pointer
};

// A row is found by object and field name together, because names repeat: "code" occurs under all
// four message objects with different types or routines.
struct MsgFieldRow {
  uint16_t object; // MessageObject
  const char* field;
  FieldType type;
  const char* routine;
};

/// The message-object fields; keep the order, the row numbers are fixed.
constexpr MsgFieldRow kMsgFields[kMsgFieldCount] = {
    {MO_MSG_OUT, "tag", FT_BYTE, "_msg_tag_set"},                    // 0
    {MO_MSG_OUT, "code", FT_BYTE, "_msg_code_set"},                  // 1
    {MO_MSG_OUT, "data", FT_BYTE_ARRAY, "_msg_data_set"},            // 2
    {MO_MSG_OUT, "authenticated", FT_BYTE, "_msg_auth_set"},         // 3
    {MO_MSG_OUT, "service", FT_BYTE, "_msg_service_set"},            // 4
    {MO_MSG_OUT, "priority_on", FT_BYTE, "_msg_priority_set"},       // 5
    {MO_MSG_OUT, "dest_addr", FT_FROM_ROUTINE, "_msg_out_addr_ptr"}, // 6
    {MO_MSG_IN, "code", FT_CONST_BYTE, "_msg_code_get"},             // 7
    {MO_MSG_IN, "len", FT_CONST_BYTE, "_msg_len_get"},               // 8
    {MO_MSG_IN, "data", FT_CONST_BYTE_ARRAY, "_msg_data_get"},       // 9
    {MO_MSG_IN, "authenticated", FT_CONST_BYTE, "_msg_auth_get"},    // 10
    {MO_MSG_IN, "service", FT_CONST_BYTE, "_msg_service_get"},       // 11
    {MO_MSG_IN, "duplicate", FT_CONST_BYTE, "_msg_duplicate_get"},   // 12
    {MO_MSG_IN, "rcvtx", FT_CONST_BYTE, "_msg_rcvtx_get"},           // 13
    {MO_MSG_IN, "addr", FT_FROM_ROUTINE, "_msg_in_addr_ptr"},        // 14
    {MO_RESP_OUT, "code", FT_BYTE, "_resp_code_set"},                // 15
    {MO_RESP_OUT, "data", FT_BYTE_ARRAY, "_resp_data_set"},          // 16
    {MO_RESP_IN, "code", FT_CONST_BYTE, "_msg_code_get"},            // 17
    {MO_RESP_IN, "len", FT_CONST_BYTE, "_msg_len_get"},              // 18
    {MO_RESP_IN, "data", FT_CONST_BYTE_ARRAY, "_msg_data_get"},      // 19
    {MO_RESP_IN, "addr", FT_FROM_ROUTINE, "_resp_in_addr_ptr"},      // 20
};
// MakeMsgField compares its row number with these and with a literal 0 for msg_out.tag, so a row
// inserted into kMsgFields above any of them shifts its meaning.
constexpr int kDestAddrRow = 6, kDuplicateRow = 12, kRcvtxRow = 13, kRespAddrRow = 20;

// Instructions the built-ins place inline.
constexpr uint32_t kStoreInstruction = 64; // charge_pump_enable's store
constexpr uint32_t kChargePumpAddress = 0xfff5;
constexpr uint32_t kTestFlagInstruction = 33; // input_is_new
constexpr uint32_t kInputIsNewFlag = 11;
constexpr uint32_t kNvArrayIndexInstruction = 208;
constexpr uint32_t kMsgTagIndexInstruction = 209;
constexpr uint32_t kBlockCountInstruction = 210;
constexpr uint32_t kNvCountInstruction = 211;

// Negative, so it cannot equal a message number, and nonzero, so it still counts as a failure in
// MakeBuiltinCall.
constexpr int kReported = -1; // the failure's message was given where it was found
// The inclusive range of wake-up pins. The bit formula in Builder::Sleep depends on these bounds:
// only 4 to 7 give results that fit its one-byte field.
constexpr uint16_t kLowestSleepPin = 4, kHighestSleepPin = 7;

BuiltinState& Builtins() {
  return gState.builtins;
}

TreeNode* Constant(const SourcePosition* position, uint16_t value) {
  return MakeIntConstant(position, CS_SMALLEST, value);
}

using Chain = ChainBuilder;

/// The symbol an identifier argument names, or null.
SymbolEntry* SymbolOf(const TreeNode* argument) {
  // Accepts null, so callers may pass the head of an empty argument chain.
  return argument && argument->kind == NK_IDENTIFIER
             ? static_cast<const IdentifierNode*>(argument)->symbol
             : nullptr;
}

// False for a null symbol, so the result of SymbolOf can be passed in unchecked.
bool IsClass(const SymbolEntry* symbol, uint16_t symbolClass) {
  return symbol && SymbolClassOf(symbol) == symbolClass;
}

/// A network variable named by the argument, alone or indexed: its symbol and the unscaled
/// index (an expression, or the element a constant index folded into an address names).
struct NvArgument {
  // Null when the argument names no network variable; the other two fields are then unset as well.
  SymbolEntry* symbol;
  // Borrowed from the argument tree, which keeps ownership; anything that outlives the arguments
  // needs a copy.
  TreeNode* index;
  int32_t element; // -1: none
};

// Reads through the symbol, so it must not be null here.
bool IsNvArray(const SymbolEntry* symbol) {
  return symbol->type && symbol->type->kind == NK_ARRAY_TYPE;
}

// Recognises three shapes: an index node over an identifier, a static address left by a folded
// constant index, and a bare identifier. At most one of index and element is set, and neither is
// for a bare name.
NvArgument NvArgumentOf(TreeNode* argument) {
  if (argument && argument->kind == NK_NV_INDEX) {
    auto* indexed = static_cast<IndexNode*>(argument);
    SymbolEntry* symbol = SymbolOf(indexed->left);
    if (IsClass(symbol, SYM_NV))
      return {symbol, indexed->unscaledIndex, -1};
    return {nullptr, nullptr, -1};
  }
  if (argument && argument->kind == NK_STATIC_ADDRESS) {
    // A constant index folds into the element's address.
    auto* address = static_cast<StaticAddressNode*>(argument);
    // The folded address holds only a name id and a byte offset, so the symbol has to be found
    // again by name.
    SymbolEntry* symbol = FindSymbolOfClass(address->nameId, SYM_NV);
    NvSpecNode* spec = symbol && IsNvArray(symbol) ? NvSpecOf(symbol) : nullptr;
    // A size of 0 stands for an unusable type and also guards the division below.
    uint16_t size = spec ? TypeSizeQuiet(spec->valueType) : 0;
    // The byte offset turns back into an element number: offset 6 with two-byte elements gives
    // element 3.
    if (size && address->offset >= 0)
      return {symbol, nullptr, address->offset / size};
    return {nullptr, nullptr, -1};
  }
  SymbolEntry* symbol = SymbolOf(argument);
  return IsClass(symbol, SYM_NV) ? NvArgument{symbol, nullptr, -1}
                                 : NvArgument{nullptr, nullptr, -1};
}

bool IsIndexed(const NvArgument& nv) {
  // An unindexed variable has a null index and element -1. Element 0 is a real index, hence the
  // test for >= 0.
  return nv.index || nv.element >= 0;
}

/// The NV index of the argument: its first index plus the element index, folded when constant.
TreeNode* NvIndexExpression(const SourcePosition* position, const NvArgument& nv) {
  // The symbol must be set, and callers first rule out kNoNvIndex, which would otherwise be added
  // to as if it were a real index.
  uint16_t first = nv.symbol->data.nv.firstIndex;
  // With a first index of 5, element 3 gives the constant 8.
  if (nv.element >= 0)
    return Constant(position, static_cast<uint16_t>(first + nv.element));
  if (!nv.index)
    return Constant(position, first);
  if (IsIntConstant(nv.index))
    return Constant(position, static_cast<uint16_t>(first + ConstantValueOf(nv.index)));
  // The index is copied because the original still hangs in the argument tree, which the Builder
  // frees when it is destroyed.
  return MakeBinaryExpr(OP_ADD, Constant(position, first), CopyExprTree(nv.index));
}

/// The argument with an address decayed to a pointer first.
TreeNode* Decayed(TreeNode* argument) {
  // Needed before a conversion to a byte or word class, so that the conversion works on a pointer
  // value and not on an address expression.
  return ClassOf(argument) == VC_ADDRESS ? DecayToPointer(argument) : argument;
}

/// True for an unsigned 16-bit constant small enough for one byte.
bool IsSmallWordConstant(const TreeNode* count) {
  // The class test limits this to unsigned word constants: 200 held as VC_U16 qualifies, 256 does
  // not, and a constant that is already a byte needs no narrowing.
  return IsIntConstant(count) && ClassOf(count) == VC_U16 && ConstantValueOf(count) <= 0xff;
}

/// The first configuration byte of an object's call, or of the second byte (`which` 1).
uint8_t ConfigByte(const IoObjectDeclNode* object, int which) {
  // The input call's record wins when the object has both. With no record, or one too short for
  // the byte asked for, the result is 0.
  const IoCallRecord* record = object->inputCall ? object->inputCall : object->outputCall;
  return record && which < record->byteCount ? record->bytes[which] : 0;
}

/// The three values of an object's "timing" option as constants.
void AddTiming(Chain& chain, const SourcePosition* position, const IoObjectDeclNode* object) {
  for (uint16_t value : object->timing)
    chain.Add(Constant(position, value));
}

/// A message field of class 6 whose routine is one of the two, or the address of an element of
/// it: its start offset (0 for the whole field) and its routine, else null.
TreeNode* FieldOffset(TreeNode* argument, const char* routine, const char* other,
                      const char** found) {
  // Accepts both the whole field, as in msg_out.data, and the address of one element, as in
  // &msg_out.data[3]. The caller keeps the argument and must free it after taking the offset.
  TreeNode* field = argument;
  bool element = false;
  if (field && field->kind == NK_UNARY && static_cast<UnaryNode*>(field)->op == OP_ADDRESS) {
    field = static_cast<UnaryNode*>(field)->operand;
    element = true;
  }
  if (!field || field->kind != NK_MSG_FIELD)
    return nullptr;
  auto* f = static_cast<MsgFieldNode*>(field);
  // The routine name identifies the field: msg_in.data and resp_in.data share "_msg_data_get", so
  // one name covers both.
  if (strcmp(f->routine, routine) != 0 && (!other || strcmp(f->routine, other) != 0))
    return nullptr;
  *found = f->routine;
  if (element && f->index) {
    TreeNode* index = f->index;
    // Detaches the index before handing it out; otherwise it would be freed with the argument
    // while the new call still uses it.
    f->index = nullptr;
    return ConvertValueClass(index, VC_U8, false);
  }
  // The whole field starts at its first byte. Without the address operator an indexed element is a
  // value and not a place to copy from or to, so it does not match here.
  if (!element && ClassOf(field) == VC_ADDRESS)
    return Constant(&field->position, 0);
  return nullptr;
}

/// memcpy (destination, source, count): the block routines of the message data, else the copy
/// routine the count's size chooses.
TreeNode* Memcpy(const SourcePosition* position, TreeNode* d, TreeNode* s, TreeNode* n) {
  // Narrowing comes first because the choice of routine below looks at the class of the count: a
  // word constant 200 would otherwise count as a 16-bit length.
  if (IsSmallWordConstant(n))
    n = ConvertValueClass(n, VC_U8, false);
  Chain chain;
  const char* field = nullptr;
  // The destination is tested before the source, so an outgoing data field as destination decides
  // the routine whatever the source is.
  if (TreeNode* offset = FieldOffset(d, "_msg_data_set", "_resp_data_set", &field)) {
    const char* routine =
        strcmp(field, "_msg_data_set") == 0 ? "_msg_data_blockset" : "_resp_data_blockset";
    // Only the offset is still needed. FieldOffset has already cut it loose, so the rest of the
    // destination tree can go.
    FreeTree(&d);
    // The block routines take the count first, then the other operand, then the offset, unlike the
    // plain copy routines below, which keep the order of the source call.
    chain.Add(n);
    chain.Add(s);
    chain.Add(offset);
    return MakeNamedCall(position, routine, chain.Take());
  }
  if (TreeNode* offset = FieldOffset(s, "_msg_data_get", nullptr, &field)) {
    FreeTree(&s);
    chain.Add(n);
    chain.Add(d);
    chain.Add(offset);
    return MakeNamedCall(position, "_msg_data_blockget", chain.Take());
  }
  // Classes from VC_S16 upward take the 16-bit routine. A byte constant such as 20 takes
  // "_memcpy"; a constant 0 or a byte count known only at run time takes "_memcpy8".
  const char* routine = ClassOf(n) >= VC_S16                          ? "_memcpy16"
                        : IsIntConstant(n) && ConstantValueOf(n) != 0 ? "_memcpy"
                                                                      : "_memcpy8";
  chain.Add(d);
  chain.Add(s);
  chain.Add(n);
  return MakeNamedCall(position, routine, chain.Take());
}

/// The built-in's work on its arguments, which it takes over; `error` set (and null returned)
/// for a message at the position.
class Builder {
public:
  // Takes ownership of the chain. The count is fixed here and does not shrink as Next removes
  // arguments.
  Builder(uint16_t id, const SourcePosition* position, TreeNode* arguments)
      : id_(id), at_(position), arguments_(arguments), count_(ChainLength(arguments)) {}
  // Frees whatever was not consumed, so a method may return early without touching the remaining
  // arguments. A tree already detached with Next is the method's own to free or pass on.
  ~Builder() { FreeTree(&arguments_); }

  TreeNode* Build();
  int error = 0;

private:
  // Takes the first argument off the chain and gives it to the caller, so successive calls yield
  // the arguments in source order.
  TreeNode* Next() { return DetachFirst(&arguments_); }
  // Compares with the original number of arguments, so the result is the same before and after
  // Next.
  bool Count(uint16_t expected) { return count_ == expected || Fail(136); }
  // Keeps the first error only; later ones are dropped. Returning false lets Count use it as the
  // second half of an "or".
  bool Fail(int number) {
    if (!error)
      error = number;
    return false;
  }
  /// The default routine of the id over the arguments left.
  TreeNode* Default() { return Named(RoutineOf(id_), arguments_); }
  // Passing arguments_ itself hands the chain over, and clearing the member keeps the destructor
  // from freeing it twice. Any other chain leaves the remaining arguments with the Builder.
  TreeNode* Named(const char* routine, TreeNode* chain) {
    if (chain == arguments_)
      arguments_ = nullptr;
    // An id without a routine yields null and sets no error number, so MakeBuiltinCall then
    // returns null without a message.
    if (!routine) {
      FreeTree(&chain);
      return nullptr;
    }
    return MakeNamedCall(at_, routine, chain);
  }
  // lengthRoutine, once set by BI_NV_LENGTH in Build, replaces the table's entry. The bound
  // matters because ids can exceed the table: BI_IO_SET_TERMINAL_COUNT is 74 and the last entry is
  // 73.
  static const char* RoutineOf(uint16_t id) {
    if (id == BI_NV_LENGTH && gState.builtins.lengthRoutine)
      return gState.builtins.lengthRoutine;
    return id < kRoutineCount ? kRoutines[id] : nullptr;
  }
  /// The I/O object of the first argument (taken off), with its model checked by `accepts`.
  template <typename Accepts> IoObjectDeclNode* Object(Accepts accepts) {
    // The three failures are distinct: 151 for no argument at all, 152 for one that is no I/O
    // object, 153 for an object whose model is refused.
    if (!arguments_) {
      Fail(151);
      return nullptr;
    }
    TreeNode* argument = Next();
    IoObjectDeclNode* object = IoObjectOf(argument);
    // Only the expression naming the object is freed; the declaration found through it is still
    // used by the caller.
    FreeTree(&argument);
    if (!object) {
      Fail(152);
      return nullptr;
    }
    if (!accepts(object)) {
      Fail(153);
      return nullptr;
    }
    return object;
  }
  // Matches one or two model numbers; the default for the second stands for none.
  static auto Model(uint32_t a, uint32_t b = UINT32_MAX) {
    return [a, b](const IoObjectDeclNode* o) { return o->model == a || o->model == b; };
  }
  // Tests a bit mask in the model's table words instead of listing models; one matching bit is
  // enough.
  static auto Capability(uint16_t bits) {
    return [bits](const IoObjectDeclNode* o) { return (IoModelWordsOf(o->model).b & bits) != 0; };
  }

  TreeNode* BoundTest(bool constant, int otherError);
  TreeNode* PollOrPropagate();
  TreeNode* Sleep();
  TreeNode* Touch();
  TreeNode* Request();

  uint16_t id_;
  const SourcePosition* at_;
  TreeNode* arguments_;
  // The number of arguments at construction, not the number still left in arguments_.
  uint16_t count_;
};

/// is_bound (29) and nv_table_index (48).
TreeNode* Builder::BoundTest(bool constant, int otherError) {
  if (!Count(1))
    return nullptr;
  TreeNode* argument = arguments_;
  SymbolEntry* symbol = SymbolOf(argument);
  // Only is_bound accepts a message tag; nv_table_index falls through and fails with its own error
  // number. The tag argument itself stays with the Builder, since the call receives a new
  // constant.
  if (!constant && IsClass(symbol, SYM_MSG_TAG)) {
    if (IsNonBindableTag(symbol)) {
      Fail(134);
      return nullptr;
    }
    return Named("_bound_mt", Constant(at_, TagNumber(symbol)));
  }
  NvArgument nv = NvArgumentOf(argument);
  // A whole array has no single index to ask about, so an array must be indexed.
  if (!nv.symbol || (IsNvArray(nv.symbol) && !IsIndexed(nv))) {
    Fail(otherError);
    return nullptr;
  }
  if (nv.symbol->data.nv.firstIndex == kNoNvIndex)
    return nullptr; // its declaration failed and said so
  // For nv_table_index this expression is the result, and it is a constant unless the element
  // index varies at run time. For is_bound it becomes the argument of "_bound_nv".
  TreeNode* index = NvIndexExpression(at_, nv);
  return constant ? index : Named("_bound_nv", index);
}

/// poll (49) and propagate (50), with one network variable or none.
TreeNode* Builder::PollOrPropagate() {
  bool poll = id_ == BI_POLL;
  CodegenState& cg = gState.codegen;
  if (!arguments_) {
    // The tables mark every input polled, or every NV propagated, from these.
    (poll ? cg.tables.pollWithoutArgument : cg.tables.propagateWithoutArgument) = true;
    return Named(poll ? "_nv_poll_all" : "_nv_update_request_all", nullptr);
  }
  if (!Count(1))
    return nullptr;
  NvArgument nv = NvArgumentOf(arguments_);
  NvSpecNode* spec = nv.symbol ? NvSpecOf(nv.symbol) : nullptr;
  // Each built-in refuses the opposite direction: poll does not take outputs, propagate does not
  // take inputs.
  uint32_t refused = poll ? NV_OUTPUT : NV_INPUT;
  if (!spec || (spec->directionFlags & refused)) {
    Fail(poll ? 137 : 340);
    return nullptr;
  }
  uint16_t first = nv.symbol->data.nv.firstIndex;
  if (first == kNoNvIndex)
    return nullptr;
  uint16_t elements = NvElementCount(nv.symbol);
  int32_t* marks = poll ? cg.polledByProgram : cg.propagatedByProgram;
  // Every element is marked even when only one is named, since the index may be known only at run
  // time. With first index 10 and 4 elements, 10 to 13 are marked. The 32-bit arithmetic keeps the
  // end from wrapping, and kMaxNvIndex bounds the write into the marks.
  for (uint32_t i = first; i < uint32_t{first} + elements && i < kMaxNvIndex; ++i)
    marks[i] = 1;
  // A single variable or one element needs one index; a whole array goes on to the array routines
  // below.
  if (IsIndexed(nv) || !IsNvArray(nv.symbol))
    return Named(poll ? "_nv_poll" : "_nv_update_request", NvIndexExpression(at_, nv));
  Chain chain;
  // The array routines get the element count less one, then the first index: 4 elements from index
  // 10 pass 3 and 10.
  chain.Add(Constant(at_, static_cast<uint16_t>(elements - 1)));
  chain.Add(Constant(at_, first));
  return Named(poll ? "_nv_array_poll" : "_nv_array_update_request", chain.Take());
}

/// sleep (flags, optional wake-up pin).
TreeNode* Builder::Sleep() {
  if (count_ < 1 || count_ > 2) {
    Fail(136);
    return nullptr;
  }
  // Detached now, so from here on this method must free flags itself on failure.
  TreeNode* flags = Next();
  if (!arguments_)
    return Named("_sleep", flags);
  TreeNode* wake = arguments_;
  uint16_t pin = 0;
  // The pin comes either from a constant or from the declaration of an I/O object, which must be
  // an input.
  if (IsIntConstant(wake)) {
    pin = ConstantValueOf(wake);
  } else if (IoObjectDeclNode* object = IoObjectOf(wake)) {
    if (object->direction != IO_DIR_INPUT)
      Fail(139);
    pin = static_cast<uint16_t>(object->pin);
  } else {
    Fail(138);
  }
  // Skipped after an earlier failure, where pin may still be its initial 0. The errors above do
  // not return at once, so that flags is freed in one place below.
  if (!error && (pin < kLowestSleepPin || pin > kHighestSleepPin))
    Fail(139);
  if (error) {
    FreeTree(&flags);
    return nullptr;
  }
  // Pins 4, 5, 6 and 7 give 32, 96, 160 and 224: bit 5 is set and the top two bits hold pin - 4. A
  // pin below 4 would go negative, which is why the range is checked first.
  uint16_t bits = static_cast<uint16_t>(pin * 64 - 224);
  return Named("_sleep", MakeBinaryExpr(OP_OR, flags, Constant(at_, bits)));
}

/// touch_bit, touch_byte, touch_first, touch_next (68-71) and touch_reset (72).
TreeNode* Builder::Touch() {
  bool reset = id_ == BI_TOUCH_RESET;
  if (!Count(reset ? 1 : 2))
    return nullptr;
  // Only touch_next and touch_reset are limited to models 31 and 32 here; the other three accept
  // the object whatever its model.
  bool touchModel = reset || id_ == BI_TOUCH_NEXT;
  IoObjectDeclNode* object = Object([touchModel](const IoObjectDeclNode* o) {
    return !touchModel || o->model == 31 || o->model == 32;
  });
  if (!object)
    return nullptr;
  // Model 32 uses the ext_ routines, which also take the second configuration byte and, except for
  // reset, the three timing values.
  bool timing = object->model == 32;
  Chain chain;
  chain.Add(Constant(at_, ConfigByte(object, 0)));
  if (timing)
    chain.Add(Constant(at_, ConfigByte(object, 1)));
  if (!reset) {
    // The order is fixed by the routines: configuration bytes, then the program's own argument,
    // then the timing values.
    chain.Add(Next());
    if (timing)
      AddTiming(chain, at_, object);
  }
  // The extended table starts at id 68, so touch_next, id 71, picks entry 3, "ext_touch_next".
  const char* routine = timing ? kExtTouchRoutines[id_ - BI_TOUCH_BIT] : kRoutines[id_];
  return Named(routine, chain.Take());
}

/// io_in_request (20) and io_out_request (23).
TreeNode* Builder::Request() {
  bool input = id_ == BI_IO_IN_REQUEST;
  IoObjectDeclNode* object = Object(Capability(input ? 0x0400 : 0x0800));
  if (!object)
    return nullptr;
  // Counted afresh because Object has already removed the first argument, while count_ still
  // includes it.
  uint16_t further = ChainLength(arguments_);
  Chain chain;
  const char* routine = nullptr;
  // A wrong number of further arguments leaves routine null, as does a model not listed, and both
  // end in the same error below.
  switch (object->model) {
  case 15: // dualslope
    if (further != 1)
      break;
    chain.Add(Constant(at_, ConfigByte(object, 0)));
    chain.Add(Next());
    routine = "_dualslope_start";
    break;
  case 41: // sci
    if (further != 1)
      break;
    chain.Add(Next());
    routine = input ? "_io_sci_set_buffer_in" : "_io_sci_set_buffer_out";
    break;
  case 44: // parallel
    if (further != 0)
      break;
    routine = "_parallel_output_request";
    break;
  default:
    break;
  }
  if (!routine) {
    Fail(136);
    return nullptr;
  }
  return Named(routine, chain.Take());
}

// Each case checks its arguments before building. Null with error set is a reported failure; null
// with error still 0 means no message is given here, as for a network variable whose declaration
// already failed.
TreeNode* Builder::Build() {
  BuiltinState& b = Builtins();
  CodegenState& cg = gState.codegen;
  switch (id_) {
  case BI_ABS:
    return Count(1) ? MakeUnaryExpr(OP_ABS, at_, Next()) : nullptr;
  case BI_HIGH_BYTE:
    if (!Count(1))
      return nullptr;
    // Converting to 16 bits first ensures there are two bytes, one of which the operator drops:
    // 0x1234 gives 0x12.
    return MakeUnaryExpr(OP_DROP_TOS, at_, ConvertValueClass(Decayed(Next()), VC_U16, false));
  case BI_LOW_BYTE:
    return Count(1) ? ConvertValueClass(Decayed(Next()), VC_U8, false) : nullptr;
  case BI_SWAP_BYTES:
    if (!Count(1))
      return nullptr;
    return MakeUnaryExpr(OP_SWAP_BYTES, at_, ConvertValueClass(Decayed(Next()), VC_U16, false));
  case BI_ADDR_TABLE_INDEX: {
    if (!Count(1))
      return nullptr;
    SymbolEntry* tag = SymbolOf(arguments_);
    if (!IsClass(tag, SYM_MSG_TAG)) {
      Fail(69);
      return nullptr;
    }
    return Constant(at_, TagNumber(tag));
  }
  case BI_IS_BOUND:
    return BoundTest(false, 135);
  case BI_NV_TABLE_INDEX:
    return BoundTest(true, 77);
  case BI_BANK_INDEX: {
    if (!Count(1))
      return nullptr;
    SymbolEntry* symbol = SymbolOf(arguments_);
    constexpr uint16_t kRefused = STORAGE_STATIC | STORAGE_SYSTEM;
    bool suitable = false;
    if (IsClass(symbol, SYM_VARIABLE)) {
      uint16_t storage = symbol->data.variable.storage;
      // A variable must be extern or have the default file-level storage, and be neither static
      // nor system. A function only has to avoid static and system.
      suitable = !(storage & kRefused) && (storage & (STORAGE_EXTERN | STORAGE_FILE_DEFAULT));
    } else if (IsClass(symbol, SYM_FUNCTION)) {
      suitable = !(symbol->data.function.storage & kRefused);
    }
    if (!suitable) {
      Fail(269);
      return nullptr;
    }
    auto* node = static_cast<BankIndexNode*>(NewExprNode(NK_BANK_INDEX, sizeof(BankIndexNode)));
    SetPosition(node, at_);
    // The node keeps just the name id, so the argument tree can be freed with the Builder.
    node->nameId = symbol->nameId;
    node->type = BasicType(PT_CONST_UCHAR);
    node->attribute |= ATTR_READ_ONLY;
    SetClass(node, VC_U8);
    return node;
  }
  case BI_CHARGE_PUMP_ENABLE: {
    if (!Count(1))
      return nullptr;
    TreeNode* node = MakeInlineInstruction(kStoreInstruction, at_, kChargePumpAddress, VC_NO_ARITH);
    // The value to store travels as the instruction's operand; the address is fixed in the
    // instruction itself.
    static_cast<InlineNode*>(node)->operand = Next();
    return node;
  }
  case BI_GET_FBLOCK_COUNT:
  case BI_GET_NV_COUNT:
    if (!Count(0))
      return nullptr;
    return MakeInlineInstruction(
        id_ == BI_GET_FBLOCK_COUNT ? kBlockCountInstruction : kNvCountInstruction, at_, 0, VC_U8);
  case BI_NV_LENGTH:
    // The routine is settled at the first use and kept in the state, so RoutineOf gives the same
    // name for later uses.
    if (!b.lengthFunctionUsed) {
      b.lengthFunctionUsed = true;
      if (cg.imageExtensions[EXT_NV_LENGTH_OVERRIDE])
        b.lengthRoutine = "get_current_nv_length";
    }
    // With the override extension on, the length function is refused while an override scope is
    // set.
    if (cg.imageExtensions[EXT_NV_LENGTH_OVERRIDE] && gState.symbols.overrideScopeId != kNoScope) {
      Fail(545);
      return nullptr;
    }
    return Default();
  case BI_INPUT_IS_NEW:
    return MakeInlineInstruction(kTestFlagInstruction, at_, kInputIsNewFlag, VC_ZERO_ONE);
  case BI_MSG_TAG_INDEX:
  case BI_NV_IN_INDEX:
    // Both system variables read the same instruction's value, so they share one mark.
    b.msgTagIndexUsed = true;
    return MakeInlineInstruction(kMsgTagIndexInstruction, at_, 0, VC_U8);
  case BI_NV_ARRAY_INDEX:
    return MakeInlineInstruction(kNvArrayIndexInstruction, at_, 0, VC_S8);
  case BI_FBLOCK_DIRECTOR:
    b.directorUsed = true;
    return Default();
  case BI_IO_CHANGE_INIT:
  case BI_IO_IN:
  case BI_IO_OUT:
  case BI_IO_SELECT:
  case BI_IO_SET_CLOCK:
  case BI_IO_SET_DIRECTION:
  case BI_IO_SET_TERMINAL_COUNT: {
    TreeNode* chain = arguments_;
    // MakeIoCall takes the chain over, so the Builder must forget it before the call.
    arguments_ = nullptr;
    return MakeIoCall(id_, at_, chain);
  }
  case BI_IO_EDGELOG_SINGLE_PRELOAD: {
    if (!Count(2))
      return nullptr;
    IoObjectDeclNode* object = Object(Model(21));
    if (!object)
      return nullptr;
    Chain chain;
    chain.Add(Constant(at_, ConfigByte(object, 0)));
    chain.Add(Next());
    return Named(kRoutines[id_], chain.Take());
  }
  case BI_IO_SET_BAUD: {
    if (!Count(2))
      return nullptr;
    IoObjectDeclNode* object = Object(Model(41));
    if (!object)
      return nullptr;
    // Still owned by the Builder; the call below receives a new constant in its place, and this
    // one is freed at the end.
    TreeNode* code = arguments_;
    if (!RequireConstant(code)) {
      // RequireConstant gives its own message, so only the failure is passed on.
      Fail(kReported);
      return nullptr;
    }
    // Valid codes are 0 to 9; the check must come before SciBaudSetting is called with the code.
    if (ConstantValueOf(code) >= 10) {
      Fail(535);
      return nullptr;
    }
    uint16_t setting = SciBaudSetting(ConstantValueOf(code));
    // Bit 1 of the setting asks for two stop bits and is added to the value for the speed.
    if (object->twoStopBits)
      setting |= 2;
    return Named(kRoutines[id_], MakeIntConstant(at_, CS_SMALLEST, setting));
  }
  case BI_TOUCH_BIT:
  // Ids 69 and 70, touch_byte and touch_first, have no enumerator of their own.
  case BI_TOUCH_BIT + 1:
  case BI_TOUCH_BIT + 2:
  case BI_TOUCH_NEXT:
  case BI_TOUCH_RESET:
    return Touch();
  case BI_IO_IN_READY:
  case BI_IO_OUT_READY: {
    bool input = id_ == BI_IO_IN_READY;
    if (!Count(1))
      return nullptr;
    IoObjectDeclNode* object = Object(Capability(input ? 0x0100 : 0x0200));
    if (!object)
      return nullptr;
    // Model 44 has its own pair of routines; other models with the capability share the sci/spi
    // pair.
    if (object->model == 44)
      return Named(input ? "_parallel_input_ready" : "_parallel_output_ready", nullptr);
    return Named(input ? "_io_scispi_input_ready" : "_io_scispi_output_ready", nullptr);
  }
  case BI_IO_PRESERVE_INPUT: {
    if (!Count(1))
      return nullptr;
    IoObjectDeclNode* object = Object(Capability(0x1000));
    if (!object)
      return nullptr;
    // The flag is inverted: muxDed 1 passes 0, and other values pass 1.
    return Named(kRoutines[id_], Constant(at_, object->muxDed == 1 ? 0 : 1));
  }
  case BI_SCI_ABORT:
  case BI_SCI_ABORT + 1:
  case BI_SCI_ABORT + 2:
  case BI_SPI_GET_ERROR:
    // The object is only checked. Object has taken off the single argument, so Default then calls
    // the routine with none.
    if (!Count(1) || !Object(Model(41, 42)))
      return nullptr;
    return Default();
  case BI_IO_IN_REQUEST:
  case BI_IO_OUT_REQUEST:
    return Request();
  case BI_MAKE_LONG: {
    if (!Count(2))
      return nullptr;
    // Detached in a statement of its own because C++ does not fix the order in which function
    // arguments are evaluated; two Next calls in one argument list could swap the bytes.
    TreeNode* high = ConvertValueClass(Next(), VC_U8, true);
    return MakeBinaryExpr(OP_MAKE_LONG, high, ConvertValueClass(Next(), VC_U8, true));
  }
  case BI_MAX:
  case BI_MIN: {
    if (!Count(2))
      return nullptr;
    TreeNode* left = Next();
    return MakeBinaryExpr(id_ == BI_MAX ? OP_MAX : OP_MIN, left, Next());
  }
  case BI_MEMCPY: {
    if (!Count(3))
      return nullptr;
    // Destination and source are taken off one at a time, so the last Next can only yield the
    // count.
    TreeNode* d = Next();
    TreeNode* s = Next();
    return Memcpy(at_, d, s, Next());
  }
  case BI_EEPROM_MEMCPY:
  case BI_MEMSET: {
    if (!Count(3))
      return nullptr;
    Chain chain;
    chain.Add(Next());
    chain.Add(Next());
    TreeNode* n = Next();
    const char* routine = kRoutines[id_];
    if (id_ == BI_EEPROM_MEMCPY) {
      // The EEPROM copy has a single routine, so its count is brought to one byte whatever its
      // class was.
      n = ConvertValueClass(n, VC_U8, !IsSmallWordConstant(n));
    } else {
      // Chooses as Memcpy does: a wide count takes "_memset16", a nonzero byte constant "_memset",
      // and a zero or a byte count known at run time keeps the table's "_memset8".
      if (IsSmallWordConstant(n))
        n = ConvertValueClass(n, VC_U8, false);
      if (ClassOf(n) >= VC_S16)
        routine = "_memset16";
      else if (IsIntConstant(n) && ConstantValueOf(n) != 0)
        routine = "_memset";
    }
    chain.Add(n);
    return Named(routine, chain.Take());
  }
  case BI_MSG_RECEIVE:
  case BI_MSG_SEND:
  case BI_RESP_RECEIVE:
  case BI_RESP_SEND:
    // Set for all four calls, sends included; the tests below add the marks that belong to
    // particular ones.
    cg.messagesReceived = 1;
    if (id_ == BI_MSG_SEND)
      cg.messagesSent = 1;
    if (id_ == BI_MSG_SEND || id_ == BI_RESP_SEND)
      cg.networkMessagesSent = 1;
    if (id_ == BI_MSG_RECEIVE)
      cg.nodeFlags |= NODE_DIRECT_MSG_RECEIVE;
    return Default();
  case BI_POLL:
  case BI_PROPAGATE:
    return PollOrPropagate();
  case BI_SLEEP:
    return Sleep();
  default:
    // Ids without a rule of their own pass their arguments straight to the table's routine, with
    // no count check here.
    return Default();
  }
}

/// Ids whose built-in is an extension of C.
bool IsExtension(uint16_t id) {
  switch (id) {
  case BI_ADDR_TABLE_INDEX:
  case BI_FBLOCK_DIRECTOR:
  case BI_GET_FBLOCK_COUNT:
  case BI_GET_NV_COUNT:
  case BI_NV_LENGTH:
  case BI_INPUT_IS_NEW:
  case BI_IS_BOUND:
  case BI_MSG_RECEIVE:
  case BI_MSG_SEND:
  case BI_MSG_TAG_INDEX:
  case BI_NV_ARRAY_INDEX:
  case BI_NV_IN_INDEX:
  case BI_NV_TABLE_INDEX:
  case BI_POLL:
  case BI_PROPAGATE:
  case BI_RESP_RECEIVE:
  case BI_RESP_SEND:
  // Listed singly because 74 lies outside the ranges tested below.
  case BI_IO_SET_TERMINAL_COUNT:
    return true;
  default:
    // The ranges cover ids 16 to 28, 61 to 64 and 68 to 72, so a new id numbered inside one
    // becomes an extension automatically.
    return (id >= BI_IO_CHANGE_INIT && id <= BI_IO_SET_DIRECTION) ||
           (id >= BI_SCI_ABORT && id <= BI_SPI_GET_ERROR) ||
           (id >= BI_TOUCH_BIT && id <= BI_TOUCH_RESET);
  }
}

} // namespace

void InitMsgFields() {
  BuiltinState& b = Builtins();
  // Clears the usage marks along with the table, so this has to run before the first built-in of a
  // compile is handled.
  b = BuiltinState{};
  for (int row = 0; row < kMsgFieldCount; ++row) {
    const MsgFieldRow& r = kMsgFields[row];
    b.fieldNames[row] = InternName(r.field);
    TypeNode* type = nullptr;
    switch (r.type) {
    case FT_BYTE:
      type = BasicType(PT_USHORT);
      break;
    case FT_CONST_BYTE:
      type = BasicType(PT_CONST_USHORT);
      break;
    case FT_BYTE_ARRAY:
      // The arrays have length 0: the type serves for the element type, and no bound is recorded.
      type = MakeArrayType(0, BasicType(PT_USHORT));
      break;
    case FT_CONST_BYTE_ARRAY:
      type = MakeArrayType(0, BasicType(PT_CONST_USHORT));
      break;
    case FT_FROM_ROUTINE:
      break; // looked up at its first use: the system header is read after this
    }
    b.fieldTypes[row] = type;
  }
}

TreeNode* MakeBuiltinCall(uint16_t id, const SourcePosition* position, ListNode* arguments) {
  // The chain belongs to this function until the Builder takes it, so the early return below has
  // to free it.
  TreeNode* chain = TakeListItems(arguments);
  if (IsExtension(id) && !CheckExtensionAllowed(position)) {
    FreeTree(&chain);
    return nullptr;
  }
  Builder builder(id, position, chain);
  TreeNode* result = builder.Build();
  if (builder.error) {
    // kReported means the message is already out, and a second one would repeat it.
    if (builder.error != kReported)
      ReportError(builder.error, position);
    // A result built before the failure was noticed must not leak or reach the caller.
    FreeTree(&result);
    return nullptr;
  }
  return result;
}

TreeNode* MakeMsgField(uint16_t object, const SourcePosition* position, uint16_t fieldNameId) {
  BuiltinState& b = Builtins();
  // "auth" is accepted as a second spelling of "authenticated", under any object that has that
  // field.
  uint16_t authName = InternName("auth");
  int row = 0;
  for (; row < kMsgFieldCount; ++row) {
    if (kMsgFields[row].object != object)
      continue;
    uint16_t name = b.fieldNames[row];
    if (name == fieldNameId ||
        (fieldNameId == authName && strcmp(kMsgFields[row].field, "authenticated") == 0))
      break;
  }
  // The loop ran out, so the object has no such field; this also covers a name that exists only
  // under another object.
  if (row == kMsgFieldCount) {
    ReportError(140, position);
    return nullptr;
  }
  const MsgFieldRow& r = kMsgFields[row];
  auto* field = static_cast<MsgFieldNode*>(NewExprNode(NK_MSG_FIELD, sizeof(MsgFieldNode)));
  SetPosition(field, position);
  field->routine = r.routine;
  TypeNode* type = b.fieldTypes[row];
  // Only the address fields have no type. The one found here is not stored in fieldTypes, so each
  // use repeats the lookup.
  if (!type) {
    SymbolEntry* routine = LookupSymbol(r.routine, SYM_FUNCTION);
    TypeNode* function = routine ? routine->type : nullptr;
    // The routine must be declared as a function with a known return type, since that type becomes
    // the field's type.
    if (!function || function->kind != NK_FUNCTION_TYPE ||
        !static_cast<FunctionTypeNode*>(function)->returnType) {
      ReportError(133, position);
      FreeTreeT(&field);
      return nullptr;
    }
    // The return type still belongs to the routine's declaration, so the field takes a reference
    // of its own.
    field->type = AddTypeRef(static_cast<FunctionTypeNode*>(function)->returnType);
    SetClass(field, GetValueClass(field->type));
    b.msgAddressUsed = true;
    if (row == kRespAddrRow)
      b.responseAddressRead = true;
    if (row == kDestAddrRow)
      gState.codegen.nodeFlags |= NODE_EXPLICIT_ADDRESSING;
    // The routine yields a pointer to the address, so the field is wrapped in a dereference.
    // Returning here also skips the assignable and array handling below.
    return MakeUnaryExpr(OP_DEREF, position, field);
  }
  field->type = AddTypeRef(type);
  SetClass(field, GetValueClass(type));
  // Fields of the outgoing objects can be assigned to; those of the incoming ones are left without
  // the attribute.
  if (object == MO_MSG_OUT || object == MO_RESP_OUT)
    field->attribute |= ATTR_ASSIGNABLE;
  if (type->kind == NK_ARRAY_TYPE)
    field->flags |= FIELD_ARRAY;
  if (row == 0)
    field->flags |= FIELD_MSG_TAG;
  if (row == kDuplicateRow)
    b.duplicateDetection = true;
  // Reading msg_in.duplicate sets both marks, while msg_in.rcvtx sets only this one.
  if (row == kDuplicateRow || row == kRcvtxRow)
    b.receiveTransactionRead = true;
  return field;
}
