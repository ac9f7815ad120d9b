// CConsole: the message console that the builders derive theirs from. Pieces of text become
// lines with a severity word in front, written to an optional build log and handed to the
// caller's message callback.
#pragma once
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cmdengine/api.h"
#include "cmdengine/cmx_interface.h"

class CMDENGINE_API CConsole {
public:
  CConsole();
  explicit CConsole(CmxMessageCallback callback);
  /// A copy gets the same line, log path and a closed log; it is neither registered nor timed.
  CConsole(const CConsole& other);
  CConsole& operator=(const CConsole&) = delete;
  virtual ~CConsole();

  /// Sets or replaces the callback (null allowed).
  void Advise(CmxMessageCallback callback);
  /// Sets the gates of verbose() and trace().
  void Advise(bool verbose, bool trace);
  /// The two gates, for derived consoles that gate messages of their own.
  bool IsVerbose() const { return verbose_; }
  bool IsTracing() const { return trace_; }
  /// Opens the build log at this path, emptying an existing file; an empty path opens nothing.
  void Advise(const char* logPath);
  /// Delayed flushing of partial lines on or off.
  void Buffering(bool on);

  /// Adds a piece of text at a level (severity in the low bits, CMX_MSG_COMPLETE to end it).
  void Add(int level, const char* text);
  void printf(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  /// The format is the text of this id in the calling module's string table.
  void printf(int level, unsigned stringId, ...);
  void verbose(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void verbose(int level, unsigned stringId, ...);
  void trace(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void trace(int level, unsigned stringId, ...);

  /// Closes the build log and remembers whether it was open.
  void SuspendLogging();
  /// Reopens a log closed by SuspendLogging, appending to what it held.
  void ResumeLogging();

  /// The most recently constructed console that still lives; consoles of several threads may
  /// come and go at once.
  static std::atomic<CConsole*> pConsole;

protected:
  /// Emits the pending line with its severity word, then clears it.
  virtual void Flush();
  /// Receives every finished line; the base writes it to the build log.
  virtual void Trace(const std::string& line);
  void vprintf(int level, const char* format, va_list args);

private:
  struct TimerLink;
  void ArmTimer();
  void Tick();
  void OpenLog(bool append);
  void CloseLog();

  // The line and the timer fields are guarded by the lock of link_: a timer may still fire on a
  // thread the console has left while the next thread adds text.
  int countdown_ = -1;       // timer ticks left before a delayed flush; -1 when none is armed
  uint32_t timerId_ = 0;     // the flush timer, 0 when none was made
  uint64_t timerThread_ = 0; // the thread that owns the timer (the one that adds text)
  CmxMessageCallback callback_ = nullptr;
  bool verbose_ = true;   // gate of verbose()
  bool trace_ = false;    // gate of trace()
  bool buffering_ = true; // delayed flushing on
  std::string line_;      // the line being assembled
  int level_ = 0;         // the pending level of that line
  std::string logPath_;
  std::FILE* log_ = nullptr;        // the build log while it is open
  bool logSuspended_ = false;       // the log was open at the last SuspendLogging
  std::shared_ptr<TimerLink> link_; // how the timer finds this console, cleared when it dies
};
