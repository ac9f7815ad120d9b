// The console: line assembly from pieces, severity words, message-tag detection, the delayed
// flush on the adding thread's timer, and the build log.
#include "cmdengine/console.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>

#include "cmdengine/detail/cmx_engine.h"
#include "platform/date_text.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "platform/thread_queue.h"

namespace {

// Engine strings of the console.
constexpr unsigned kStrLogFailed = 41, kStrBuildLog = 42, kStrCreated = 43, kStrFatal = 44,
                   kStrError = 45, kStrWarning = 46;

constexpr int kTickMs = 16;     // timer period
constexpr int kQuietTicks = 16; // ticks without a piece before a partial line goes out
constexpr int kCompleteBit = CMX_MSG_COMPLETE;

int Severity(int level) {
  return level & 0x0F;
}

/// Whether the word stands in the text, letters compared without case.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size())
    return false;
  for (size_t at = 0; at + word.size() <= text.size(); ++at)
    if (plat::EqualsNoCase(text.substr(at, word.size()), word))
      return true;
  return false;
}

} // namespace

/// Shared between a console and the timers it made, so that a timer that outlives its console
/// (or fires on a thread the console left) finds that out and stops itself. Its lock is held
/// while the console's line changes and while a timer ticks, so neither sees the other half
/// done; it is recursive because a callback may add text to the console that is calling it.
struct CConsole::TimerLink {
  std::recursive_mutex lock;
  CConsole* console = nullptr;
};

std::atomic<CConsole*> CConsole::pConsole{nullptr};

CConsole::CConsole() : link_(std::make_shared<TimerLink>()) {
  link_->console = this;
  pConsole = this;
}

CConsole::CConsole(CmxMessageCallback callback) : CConsole() {
  callback_ = callback;
}

CConsole::CConsole(const CConsole& other)
    : line_(other.line_), logPath_(other.logPath_), link_(std::make_shared<TimerLink>()) {
  link_->console = this;
}

CConsole::~CConsole() {
  {
    std::lock_guard<std::recursive_mutex> guard(link_->lock);
    Flush();
    link_->console = nullptr;
    if (timerId_ && timerThread_ == plat::CurrentThreadId())
      plat::KillThreadTimer(timerId_);
  }
  CloseLog();
  // Only this console's own registration goes; another console keeps its delayed flush.
  CConsole* self = this;
  pConsole.compare_exchange_strong(self, nullptr);
}

void CConsole::Advise(CmxMessageCallback callback) {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  callback_ = callback;
}

void CConsole::Advise(bool verbose, bool trace) {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  verbose_ = verbose;
  trace_ = trace;
}

void CConsole::Buffering(bool on) {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  buffering_ = on;
}

void CConsole::Advise(const char* logPath) {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  logPath_ = logPath ? logPath : "";
  if (logPath_.empty())
    return;
  CloseLog();
  OpenLog(false);
  if (!log_) {
    Add(CMX_MSG_WARNING | kCompleteBit,
        plat::FormatDynamic(EngineString(kStrLogFailed).c_str(), logPath_.c_str()).c_str());
    return;
  }
  Trace(plat::FormatDynamic(EngineString(kStrBuildLog).c_str(), logPath_.c_str()));
  Trace(plat::FormatDynamic(EngineString(kStrCreated).c_str(),
                            plat::FormatNow("%A, %B %d, %Y, at %H:%M:%S").c_str()));
  Trace("");
}

void CConsole::OpenLog(bool append) {
  log_ = std::fopen(logPath_.c_str(), append ? "a" : "w");
}

void CConsole::CloseLog() {
  if (log_)
    std::fclose(log_);
  log_ = nullptr;
}

void CConsole::SuspendLogging() {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  logSuspended_ = log_ != nullptr;
  CloseLog();
}

void CConsole::ResumeLogging() {
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  if (logSuspended_ && !log_)
    OpenLog(true);
  logSuspended_ = false;
}

void CConsole::Add(int level, const char* text) {
  if (!text)
    return;
  std::lock_guard<std::recursive_mutex> guard(link_->lock);
  countdown_ = -1;
  if (Severity(level) > Severity(level_)) {
    Flush();
    level_ = level;
  }
  if (level & kCompleteBit)
    level_ |= kCompleteBit;

  const char* piece = *text ? text : " \n";
  // The level that the lines after a line break of this piece carry.
  const int ownLevel = level;
  bool broken = false;
  size_t column = line_.size();
  long bracket = -1, hash = -1; // positions of the last '[' and the '#' after it
  bool tagged = false;
  // Characters other than line breaks and tabs go into the line in runs, appended before a
  // break flushes the line and at the end.
  size_t run = 0;
  auto appendRun = [&](size_t end) {
    line_.append(piece + run, end - run);
    column += end - run;
  };
  size_t i = 0;
  for (; piece[i]; ++i) {
    if (hash < 0) {
      // Outside a tag's number only a '[' (and a '#' after one), line breaks and tabs do
      // anything: the characters before the next of them are passed over at once.
      const size_t plain = std::strcspn(piece + i, bracket < 0 ? "[\n\f\r\t" : "[#\n\f\r\t");
      if (plain && broken) {
        level_ = ownLevel;
        broken = false;
      }
      i += plain;
      if (!piece[i])
        break;
    }
    char c = piece[i];
    if (c == '\n' || c == '\f' || c == '\r') {
      appendRun(i);
      run = i + 1;
      Flush();
      column = 0;
      tagged = false;
      bracket = hash = -1;
      broken = true;
      continue;
    }
    if (broken) {
      level_ = ownLevel;
      broken = false;
    }
    if (c == '\t') {
      appendRun(i);
      run = i + 1;
      do {
        line_ += ' ';
        ++column;
      } while (column % 8 != 0);
    }
    long at = static_cast<long>(i);
    if (c == '[') {
      bracket = at;
      hash = -1;
    } else if (c == '#') {
      if (bracket >= 0)
        hash = at;
    } else if (c >= '0' && c <= '9') {
    } else if (c == ']' && hash >= 0 && at - hash <= 4) {
      level_ |= kCompleteBit;
      tagged = true;
      bracket = hash = -1;
    } else if (hash >= 0) {
      bracket = hash = -1;
    }
  }
  appendRun(i);
  if (line_.empty())
    return;
  if (tagged || !buffering_ || (level & kCompleteBit)) {
    Flush();
    return;
  }
  countdown_ = kQuietTicks;
  ArmTimer();
}

void CConsole::Flush() {
  if (line_.empty())
    return;
  std::string line = std::move(line_);
  line_.clear();
  int level = level_;
  level_ = 0;
  static const unsigned kWords[] = {0, kStrWarning, kStrError, kStrFatal}; // by severity
  int severity = Severity(level);
  if (severity >= 1 && severity <= 3) {
    std::string word = EngineString(kWords[severity]);
    if (!ContainsNoCase(line, word))
      line = word + ": " + line;
  }
  Trace(line);
  if (callback_)
    callback_(level, line.c_str());
}

void CConsole::Trace(const std::string& line) {
  if (!log_)
    return;
  std::fputs(line.c_str(), log_);
  std::fputc('\n', log_);
  std::fflush(log_);
}

void CConsole::ArmTimer() {
  // The timer lives on the thread that adds text; a console handed to another thread makes a
  // new one there, and the old one stops itself when it next fires.
  uint64_t thread = plat::CurrentThreadId();
  if (timerId_ && timerThread_ == thread)
    return;
  std::shared_ptr<TimerLink> link = link_;
  timerThread_ = thread;
  timerId_ = plat::SetThreadTimer(kTickMs, [link, thread](uint32_t id) {
    std::lock_guard<std::recursive_mutex> guard(link->lock);
    CConsole* console = link->console;
    if (!console || console->timerThread_ != thread || console->timerId_ != id) {
      plat::KillThreadTimer(id);
      return;
    }
    console->Tick();
  });
}

void CConsole::Tick() {
  if (!buffering_)
    return;
  if (countdown_ > 0) {
    --countdown_;
  } else if (countdown_ == 0) {
    Flush();
    countdown_ = -1;
  }
}

void CConsole::vprintf(int level, const char* format, va_list args) {
  std::string text = plat::FormatV(format, args);
  Add(level, text.c_str());
}

// The six formatting forms differ only in their gate, their level and where the format comes
// from (a format of the caller's string table when given by id); each starts its own list.
#define CONSOLE_FORMAT(gate, lvl, format, last)                                                    \
  if (!(gate))                                                                                     \
    return;                                                                                        \
  va_list args;                                                                                    \
  va_start(args, last);                                                                            \
  vprintf(lvl, format, args);                                                                      \
  va_end(args)

void CConsole::printf(int level, const char* format, ...) {
  CONSOLE_FORMAT(true, level, format, format);
}
void CConsole::printf(int level, unsigned stringId, ...) {
  CONSOLE_FORMAT(true, level, plat::LoadString(stringId).c_str(), stringId);
}
void CConsole::verbose(int level, const char* format, ...) {
  CONSOLE_FORMAT(verbose_, level | kCompleteBit, format, format);
}
void CConsole::verbose(int level, unsigned stringId, ...) {
  CONSOLE_FORMAT(verbose_, level | kCompleteBit, plat::LoadString(stringId).c_str(), stringId);
}
void CConsole::trace(int level, const char* format, ...) {
  CONSOLE_FORMAT(trace_, level | kCompleteBit, format, format);
}
void CConsole::trace(int level, unsigned stringId, ...) {
  CONSOLE_FORMAT(trace_, level | kCompleteBit, plat::LoadString(stringId).c_str(), stringId);
}
#undef CONSOLE_FORMAT
