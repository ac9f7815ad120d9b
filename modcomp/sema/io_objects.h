// I/O objects: the capability words of the I/O models, the calls of an object's routines and the
// list of initialisation statements the application runs when it starts.
#pragma once
#include <stdint.h>

#include "modcomp/sema/tree.h"

/// Bits of an I/O model's word A that the events read.
enum IoModelWordA : uint16_t {
  IO_A_UPDATE_EVENT = 0x0008,  // io_update_occurs
  IO_A_CHANGES_EVENT = 0x0010, // io_changes, also io_change_init
  IO_A_CHANGES_BY = 0x0020,    // io_changes ... by
  IO_A_CHANGES_TO = 0x0040     // io_changes ... to
};

/// The three capability words of a model.
struct IoModelWords {
  uint16_t a, b, c;
};

/// One call of an object's routine, as the allocation chose it.
struct IoCallRecord {
  uint32_t status;     // 0 success, 1 end of the sequence, 2 pin, 3 conflict, 5 no row
  const char* routine; // or null
  uint16_t byteCount;  // configuration bytes
  uint8_t bytes[6];    // the routine's leading constant arguments
  IoCallRecord* aux;   // a second record, or null
  const char* clockRoutine;
  uint16_t tcSelector; // 0 T/C 1, 0x80 T/C 2
  uint16_t farFlag;
  const char* secondRoutine;
  uint32_t tcNumber;
};

/// The built-in ids of the I/O operations.
enum IoOperation : uint16_t {
  IO_OP_IN = 18 // io_in
};

/// The initialisation statements of the compile.
struct IoState {
  TreeNode* initHead; // a chain of statements, run in order
  TreeNode* initTail;
};

/// The words of the model (all 0 for a model outside the table).
IoModelWords IoModelWordsOf(uint32_t model);
/// The call of an object's operation; the first argument names the object. Null after an
/// error (151-153).
TreeNode* MakeIoCall(uint16_t operation, const SourcePosition* position, TreeNode* arguments);
/// Puts the statement first or after the last one; a null statement is ignored.
void AddInitStatement(TreeNode* statement, bool atFront);
