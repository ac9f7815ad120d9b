// The compiler library's five plain exports. Both builds (Tarvo and Brevik) export the same
// names; a caller that uses both opens them as libraries and finds the entries by name.
#pragma once
#include "cmdengine/cmx_interface.h"

/// Marks the plain exports of a compiler library.
#define MODCOMP_API __attribute__((visibility("default")))

extern "C" {
/// Opens a session: 1 opened, 0 failed (a diagnostic has said why).
MODCOMP_API int MdcInit(const char* installRoot, CmxMessageCallback callback);
/// Sets a flag or number option by id; ids of text options store nothing.
MODCOMP_API void MdcSetOptionFlag(int id, int value);
/// Sets a text option by id: 0 accepted, nonzero rejected.
MODCOMP_API int MdcSetOptionString(int id, const char* text);
/// Compiles one model file and ends the session: 0 compiled, 1 errors, 2 refused.
MODCOMP_API int KestrixCCompiler(const char* path);
/// Asks a running compile to stop at its next stage; may come from another thread.
MODCOMP_API void MdcCancel(void);
}
