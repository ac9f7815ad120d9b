// Path handling and the search paths along which the compiler finds the model file, include
// files, its message file and type libraries; and the output files it writes.
#pragma once
#include <stdio.h>

constexpr int kMaxIncludeDirs = 20; // include-folder list, system folder included
constexpr int kMaxPath = 4096;      // longest path the compiler handles (PATH_MAX)

/// Where OpenOnSearchPath looks, by the kind of file wanted. Keep the values.
enum SearchType {
  SEARCH_GENERAL = 0, // the name as written, option folders, the system include folder
  SEARCH_MODEL = 1,   // the model file: the name as written, the system include folder
  SEARCH_QUOTED = 2,  // #include "...": the name as written, option folders
  SEARCH_SYSTEM = 3,  // #include <...>, the system headers: the system include folder
  SEARCH_MESSAGE = 4, // the message file: the message folder
  SEARCH_TYPELIB = 5  // type libraries: the type-library folder
};

/// Search path state.
struct SearchPathState {
  char* includeDirs[kMaxIncludeDirs]; // each ends in '/'; entry 0 the system include folder
  int includeCount;                   // entries in use
  char* messageDir;                   // ends in '/'
  char* typeLibDir;                   // ends in '/'
};

/// An output file: written under a temporary name beside its final path, renamed into place
/// when it is closed after the compile reached its output stage, removed otherwise.
struct OutputFile {
  FILE* fp;       // the open stream, or null
  char* path;     // the final path (heap)
  char* tempPath; // the temporary path being written (heap)
  bool commit;    // the output stage was reached: rename on close
};

/// Turns every '\' into '/' in place, so that a path written with backslashes still loads.
void NormaliseSlashes(char* text);
/// The part after the last '/' or '\', or the whole path.
const char* BaseNameOf(const char* path);
/// The absolute path with "." and ".." resolved against the current folder, into out (kMaxPath
/// bytes); null when the current folder cannot be read, ".." leaves the root, or it is too long.
char* FullPathOf(const char* path, char* out);
/// The absolute folder of a file path, ending in '/' (static buffer), or null.
const char* AbsoluteDirOf(const char* path);
/// A rooted name: begins with '/' or '\'.
bool IsRootedName(const char* name);

/// Builds the system include, message and type-library folders from the install root.
void InitSearchPaths(const char* root);
/// Appends a folder to the include list; a full list is message 42 at level 4 (false).
bool AddIncludeDir(const char* folder);
/// Releases the folders, the include list and the input file records.
void FreeSearchPaths();
/// Opens a file along a search path; the full path of the file opened (static buffer) or null.
/// The stream goes to `out` when it is not null, else it is closed.
const char* OpenOnSearchPath(const char* name, int type, bool text, FILE** out);

/// Opens an output file for writing under a temporary name; false (message 238 at level 4 is
/// the caller's) when it cannot be created.
bool OpenOutputFile(OutputFile* slot, const char* path, bool text);
/// Closes an output file slot (an empty slot does nothing): a failed last write (writeResult -1),
/// a stream error or a failed close is message 238 at level 4 and the temporary is removed; a
/// sound file is renamed into place when the slot is committed, removed otherwise.
void CloseOutputFile(int writeResult, OutputFile* slot);
/// Closes a slot on the abort path: no message, the temporary is removed.
void DiscardOutputFile(OutputFile* slot);
