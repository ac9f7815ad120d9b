// Numbered diagnostics: levels, positions, the message file and the sinks a message goes to.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/// Where a construct begins: the file's index in the file-record list, column and line.
struct SourcePosition {
  uint16_t file;   // index of the FileRecord; 255 means no position
  uint16_t column; // column of the first character, from 1
  uint16_t line;   // line, from 1; 0 counts as no position
};

/// Message levels; the callback level of each is in kLevelInfo (diagnostics.cpp).
enum MessageLevel {
  MSG_FYI = 0,     // information, shown only after pragma fyi_on
  MSG_WARNING = 1, // shown unless warnings are off
  MSG_ERROR = 2,   // an error
  MSG_ERROR3 = 3,  // an error; also the level the abort handler leaves
  MSG_SEVERE = 4,  // file, resource or limit failure; also a cancelled compile
  MSG_FATAL = 5    // the compile is aborted at once
};

constexpr int kLastMessage = 607;     // highest message number of the message file
constexpr int kEnableEntries = 609;   // enable table: numbers 0 to 608
constexpr int kErrorLimit = 50;       // errors before the next message becomes FATAL 412
constexpr int kTextBufferSize = 1025; // text, tag and scratch buffers

/// One insert of a message text: a text or a number; an absent insert formats as nothing.
struct MsgInsert {
  enum Kind { None, Text, Number } kind = None;
  const char* text = nullptr;
  long long number = 0;

  MsgInsert() = default;
  MsgInsert(const char* t) : kind(Text), text(t) {}
  MsgInsert(int n) : kind(Number), number(n) {}
  MsgInsert(unsigned n) : kind(Number), number(n) {}
  MsgInsert(long n) : kind(Number), number(n) {}
  MsgInsert(unsigned long n) : kind(Number), number(static_cast<long long>(n)) {}
  MsgInsert(long long n) : kind(Number), number(n) {}
};

/// Diagnostics state of the compile.
struct DiagnosticsState {
  int worstLevel;                      // highest level reported so far
  uint16_t errorCount;                 // messages at levels 2 to 4
  SourcePosition lastErrorPosition;    // position of the last error shown
  int32_t enabled[kEnableEntries];     // per message number, nonzero = enabled
  int warningsOn;                      // pragma warnings_on/off; default on
  int fyiOn;                           // pragma fyi_on/off; default off
  FILE* messageFile;                   // the open message file, held for the session
  char* messageImage;                  // its bytes (malloc), read when a text is first asked for
  size_t messageImageSize;             // and their count
  bool messageImageRead;               // messageImage holds what the file held
  char textBuffer[kTextBufferSize];    // the last message text read
  char tagBuffer[32];                  // the number tag " [MDC#n]"
  char scratchBuffer[kTextBufferSize]; // formatted texts and traps
};

/// Enables every number, clears the last error position and opens the message file.
void OpenMessageFile();
/// Closes the message file if it is open.
void CloseMessageFile();
/// The text of a message number, with its tag when asked; valid until the next call.
const char* GetMessageText(unsigned number, bool withTag);
/// A heap copy (malloc) of text `number`, read from a fresh open of the message file; null when
/// it cannot be read. The caller frees it.
char* ReadMessageText(int number);

/// Formats and delivers one message; text null means the scratch buffer.
void EmitDiagnostic(int level, const SourcePosition* position, const char* text);
/// The common entry: number 0 takes the scratch buffer as the text.
void ReportMessage(int level, int number, const SourcePosition* position);
inline void ReportWarning(int number, const SourcePosition* position) {
  ReportMessage(MSG_WARNING, number, position);
}
inline void ReportError(int number, const SourcePosition* position) {
  ReportMessage(MSG_ERROR, number, position);
}
/// Level 5 without position: resource exhaustion; aborts the compile.
[[noreturn]] void ReportFatal(int number);
/// A message whose text has up to two inserts.
void ReportMessageArgs(int level, int number, const SourcePosition* position,
                       MsgInsert insert1 = {}, MsgInsert insert2 = {});
/// An internal consistency error: FATAL unless option toleratetraps is on; then it has the
/// level `tolerated`, a warning, or an error where the compile cannot be completed after it.
void ReportTrap(unsigned trap, int tolerated = MSG_WARNING);
/// An indented line that continues the message just reported.
void ReportDetail(int number, MsgInsert insert1 = {}, MsgInsert insert2 = {});
/// Switches the numbers first to last (those in the table) on or off.
void SetMessageEnable(int first, int last, int enable);
/// Lets the next error be shown even at the position of the last one.
void ResetErrorPosition();

/// Substitutes the inserts into a text whose conversions are printf-like (%s %d %u %x %c with
/// flags, width, precision and h/l lengths); never reads an insert that was not passed and never
/// writes beyond `size` bytes. Returns the length written.
size_t FormatMessageText(char* out, size_t size, const char* text, MsgInsert insert1,
                         MsgInsert insert2);
