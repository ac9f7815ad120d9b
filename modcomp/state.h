// The compiler's one process-wide state, in groups; each phase reads and writes its own group.
#pragma once
#include <atomic>

#include "modcomp/codegen.h"
#include "modcomp/diagnostics.h"
#include "modcomp/lex/lexer.h"
#include "modcomp/lex/pragmas.h"
#include "modcomp/lex/preprocessor.h"
#include "modcomp/memory.h"
#include "modcomp/name_pool.h"
#include "modcomp/parse/parser.h"
#include "modcomp/pipeline.h"
#include "modcomp/search_paths.h"
#include "modcomp/sema/builtins.h"
#include "modcomp/sema/declarations.h"
#include "modcomp/sema/expressions.h"
#include "modcomp/sema/io_objects.h"
#include "modcomp/sema/symbols.h"
#include "modcomp/sema/typelib.h"
#include "modcomp/sema/types.h"
#include "modcomp/session.h"

struct CompileState {
  SessionState session;   // 1. session and options
  SourceNames names;      // 2. names of the current compile
  DiagnosticsState diag;  // 3. diagnostics
  MemoryState memory;     // 4. memory layer
  SearchPathState search; // 5. search paths
  InputState input;       //    and input files
  LexerState lexer;       // 6. lexer
  PreprocessorState pp;   //    and preprocessor
  NamePoolState pool;     // 7. name pool
  SymbolState symbols;    // 8. scopes and symbols
  TypeState types;        //    the shared type nodes
  ExprState expr;         //    and the expressions' state
  IoState io;             //    and the I/O objects' resources and initialisation statements
  BuiltinState builtins;  //    and what the built-ins used
  DeclarationState decls; //    and the declaration passes'
  TypeLibState typelib;   //    the type libraries' files
  PragmaState pragmas;    // 9. pragma switches
  CodegenState codegen;   // 10. the device being compiled
  ParserState parser;     //    parser
  OutputFiles outputs;    // 11. output files
};

/// The one compile state of the process.
extern CompileState gState;
/// The session's cancel word, kept apart so that the state can be reset by assignment; set by
/// MdcCancel from any thread, cleared only by MdcInit.
extern std::atomic<int32_t> gCancelRequested;
