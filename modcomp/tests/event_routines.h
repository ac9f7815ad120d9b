// The firmware routines that the events are converted into, declared for the tests that parse
// without the system header.
#pragma once

#include "modcomp/name_pool.h"
#include "modcomp/sema/events.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/types.h"

namespace modcomp_test {

/// Declares each event-test routine as a function without prototype returning a byte (its calls
/// are error 192, which the parse goes on after).
inline void DeclareEventRoutines() {
  for (uint32_t kind = NK_EVENT_FIRST; kind <= NK_EVENT_LAST; ++kind)
    for (bool other : {false, true}) {
      const char* name = EventRoutineName(kind, other);
      if (!name)
        continue;
      SymbolEntry* e = DeclareSymbol(nullptr, InternName(name), SYM_FUNCTION);
      if (e && !e->type)
        e->type = MakeFunctionType(BasicType(PT_UCHAR), nullptr, 0);
    }
}

} // namespace modcomp_test
