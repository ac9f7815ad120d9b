// CBuilderConsole: the builder's console. Every build message passes through it: formatted,
// tagged with its message code, handed to the engine's console as one line, and followed by a
// drain of the calling thread's message queue.
#pragma once
#include <cstdarg>

#include "cmdengine/console.h"

class CBuilderConsole : public CConsole {
public:
  CBuilderConsole() = default;
  explicit CBuilderConsole(const CConsole& other) : CConsole(other) {}

  /// Formats the message, tags it " [WZF#code]" when the code is positive and the text carries
  /// no tag of its own, adds it as one line and drains the thread's message queue.
  void printf(int code, tCmxMessageLevel level, const char* format, va_list args);

  // Lines of a kind, from a format or from a string of the builder's table.
  void error(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void error(int code, unsigned stringId, ...);
  void warning(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void warning(int code, unsigned stringId, ...);
  void info(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void info(int code, unsigned stringId, ...);
  /// Untagged information lines, produced only while their gate is on.
  void verbose(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void verbose(unsigned stringId, ...);
  void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void trace(unsigned stringId, ...);

  /// 0 both gates off, 1 verbose only, 2 both on; any other value changes nothing.
  void SetVerbosity(int verbosity);
};
