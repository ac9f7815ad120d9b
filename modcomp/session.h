// The compile session: options by id, mode flags, the abort guard and the cancel word.
#pragma once
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "cmdengine/cmx_interface.h"

/// The build's target letter: F (Tarvo) or S (Brevik), given by the build.
#ifndef MDC_TARGET_LETTER
#define MDC_TARGET_LETTER 'F'
#endif

/// Target mode bits. S and F are the interface modes; every other combination is a chip mode.
enum MdcModeFlags : uint32_t {
  MODE_N = 1,  // chip mode: application image and assembly output
  MODE_S = 2,  // Brevik interface mode
  MODE_E = 4,  // chip mode variant E
  MODE_L = 8,  // chip mode variant L
  MODE_F = 16, // Tarvo interface mode
  MODE_INTERFACE = MODE_S | MODE_F
};

/// Option ids; keep the values, they are the command ids of the option table.
enum OptionId {
  OPT_IGNORECWD = 0,
  OPT_HEADROOM = 1,
  OPT_PATHINMSG = 2,
  OPT_IMFOLDER = 3,
  OPT_STMTINFO = 4,
  OPT_MULTITASKING = 5,
  OPT_REGRESSION = 6,
  OPT_TOLERATETRAPS = 7,
  OPT_ERRORNUMBERS = 8,
  OPT_RELAXEDCASTING = 9,
  OPT_INCLUDE = 10,
  OPT_DEFINE = 11,
  OPT_STDOUT = 12,
  OPT_BINARYPROGID = 13,
  OPT_BASENAME = 14,
  OPT_TABSTOPS = 15,
  OPT_WINMSG = 16,
  OPT_KERNELDBG = 17,
  OPT_NORESETEVENT = 18,
  OPT_NOEVENTNOTIFY = 19,
  OPT_NOFUNCEXEC = 20,
  OPT_NONODERECOV = 21,
  OPT_RECOVONLY = 22,
  OPT_EXPANDSTATEMENTS = 23,
  OPT_OPTIMIZATION = 24,
  OPT_FINAL = 25,
  OPT_PROGRAMID = 26,
  OPT_BREVIK = 27,
  OPT_DEBUGFILE14 = 28,
  OPT_DEBUGFILE15 = 29,
  OPT_MODE = 30,
  OPT_NVMAX = 31,
  OPT_ALIASMAX = 32,
  OPT_FBMAX = 33,
  OPT_COUNT = 34
};

/// The highest option id of this build.
constexpr int kLastOptionId = MDC_TARGET_LETTER == 'S' ? OPT_FBMAX : OPT_MODE;

/// Session and options.
struct SessionState {
  bool sessionOpen;            // set by MdcInit, cleared by KestrixCCompiler
  CmxMessageCallback callback; // message sink; may be null
  FILE* messageOutput;         // the file of option stdout, or null
  const char* messageFileName; // dorozedf.str, dorozeds.str or dorozed.str
  uint32_t mode;               // MdcModeFlags
  int32_t options[OPT_COUNT];  // one word per flag option, by id
  int tabWidth;                // columns per tab stop, 1 to 99
  bool tabWidthSet;            // option tabstops was accepted
  uint8_t programId[8];        // program ID given by option
  bool programIdGiven;         // binaryprogid or programid was given (even if rejected)
  bool programIdValid;         // the given program ID was accepted
  char* outputStem;            // option basename, else the base name (heap)
  char* finalText;             // option final (heap)
  void* dependencyFile;        // dependency-file handle (chip builds only)
  time_t startTime;            // for the run statistics
};

/// Reads a program ID text: eight bytes of two hex digits, each of the first seven followed by
/// ':' (optionally, unless `separated`), and nothing after; false when malformed.
bool ParseProgramIdText(const char* text, uint8_t out[8], bool separated = false);
/// Applies a text option; false when rejected.
bool ApplyStringOption(int id, const char* text);
/// Stores a flag or number option.
void ApplyFlagOption(int id, int value);
/// MdcSetOptionFlag's work: false when the session is not open or the option aborted.
bool SetFlagOptionGuarded(int id, int value);

/// Leaves the compile at once (a FATAL diagnostic); caught by AbortGuard.
[[noreturn]] void ThrowAbort();
/// Runs `body` so that no abort or exception leaves it: on one, HandleAbort runs and the result
/// is false.
bool AbortGuard(void (*body)(void* context), void* context);
/// Reports 399 for a foreign exception, closes every file the compiler holds and raises the
/// worst level to at least 3.
void HandleAbort(bool foreign);
/// Sets the worst level to 4 when a cancel was asked for.
void PollCancel();
/// True when the mode flags hold an interface mode (S or F).
bool InInterfaceMode();
/// Closes every file the compiler holds and frees its memory; the rest of the state stays.
void ReleaseCompilerResources();
/// Resets every process-wide state of the compiler, as at load.
void ResetCompilerState();
