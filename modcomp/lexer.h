// The lexer: input files and their records, the input stack, and tokens.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "modcomp/diagnostics.h"

constexpr int kMaxFileRecords = 254; // input files a compile can open
constexpr uint16_t kNoFile = 255;    // file index "no file"

/// One input file opened during the compile, in a list in open order.
struct FileRecord {
  FileRecord* next;     // next record in open order
  char* nameAsWritten;  // the name in the source or the command
  int fullPathLength;   // length of fullPath
  char* fullPath;       // the search result
  const char* baseName; // inside fullPath, after its last '/'
  uint16_t index;       // file index: 0 boilerplate, 1 model, 2 and 3 system headers, then includes
  uint16_t column;      // reading position saved for diagnostics and macros
  uint16_t line;
  FILE* fp;           // the open stream, or null once closed
  char* modifiedText; // modification time in ctime form
  uint32_t size;      // file size in bytes
  char kind;          // 'A' model file, 'S' system include folder, 'I' other include
};

/// An entry of the input stack, newest on top.
struct InputSource {
  InputSource* next;       // next older entry
  int kind;                // 0 file, 1 object-like macro body, 2 function-like expansion
  const char* baseName;    // base name of the file
  SourcePosition position; // current position
  FileRecord* record;      // files: their record
  FileRecord* savedRecord; // files: the record current before this one
};

/// Input files and the input stack.
struct InputState {
  FileRecord* files;      // the records in open order
  FileRecord* lastFile;   // the newest record
  uint16_t nextFileIndex; // index of the next record
  uint16_t fileCount;     // records in the list
  InputSource* top;       // the input stack
  FileRecord* current;    // the current file record
};

/// Lexer state; the lexer fills it in.
struct LexerState {
  int token;               // current token code
  SourcePosition position; // position of the current token
};

/// Appends a record for a file just opened; 254 records is message 44 at level 4 and null.
FileRecord* RegisterInputFile(const char* nameAsWritten, const char* fullPath, FILE* fp, char kind);
/// Closes every file still open in the file list.
void CloseInputFiles();
/// Pops every input still on the input stack (after the parse).
void PopAllInputs();
/// Frees the input file records (the search paths' release does it).
void FreeInputFiles();
