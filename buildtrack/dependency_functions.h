// The plain functions of the dependency-file library, for callers not written against its
// classes: each wraps one operation of a document and gives a system-style result code.
#pragma once
#include "buildtrack/api.h"

extern "C" {

/// A document, owned by the caller from OpenDependencyFile until CloseDependencyFile.
typedef void* HDEPENDENCYFILE;

/// Makes an empty document with its provider name.
BUILDTRACK_API HDEPENDENCYFILE OpenDependencyFile(const char* provider);

// Results: 0 on success; 6 for a null handle; otherwise the code of the failure (a system error
// code, or for AddInFile the library's own code, 5 for a file that cannot be opened). A failure
// never gives 0.

/// Records an input file as it is now; a file already recorded under the same path is kept.
BUILDTRACK_API int AddInFile(HDEPENDENCYFILE handle, const char* path, int type);
/// Records an output file as it is now (2 when it cannot be found).
BUILDTRACK_API int AddOutFile(HDEPENDENCYFILE handle, const char* path, int type);
/// Appends a switch, the option's id with its value as text.
BUILDTRACK_API int AddSwitchI(HDEPENDENCYFILE handle, int id, int value);
BUILDTRACK_API int AddSwitchS(HDEPENDENCYFILE handle, int id, const char* value);
/// Sets a parameter, replacing one of the same name.
BUILDTRACK_API int AddParameterI(HDEPENDENCYFILE handle, const char* name, int value);
BUILDTRACK_API int AddParameterS(HDEPENDENCYFILE handle, const char* name, const char* value);
/// Writes the document to a path: 6 when the file cannot be created, the cause of a write that
/// did not complete otherwise.
BUILDTRACK_API int WriteDependencyFile(HDEPENDENCYFILE handle, const char* path);
/// Deletes the document (a null handle is ignored); it writes nothing.
BUILDTRACK_API void CloseDependencyFile(HDEPENDENCYFILE handle);
}
