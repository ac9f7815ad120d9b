// Per-thread message queues with thread timers: a message posted to a thread waits in its queue,
// and a timer fires only while its own thread reads that queue.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/api.h"

namespace plat {

using ThreadId = uint64_t;

/// A posted message; `timer` is set when the entry is a timer that came due.
struct ThreadMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t timer = 0;
};

using TimerProc = std::function<void(uint32_t timerId)>;

/// The calling thread's id for posting; its queue exists from the first call on that thread.
PLATFORM_API ThreadId CurrentThreadId();
/// Appends a message to a thread's queue; false when the thread has no queue (never asked for
/// one, or ended).
PLATFORM_API bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam = 0,
                                    intptr_t lParam = 0);
/// Waits for the next message of the calling thread's queue, running due timers meanwhile; a
/// timer is delivered as a message with `timer` set. False when WM_QUIT (0x12) is read.
PLATFORM_API bool GetMessage(ThreadMessage& out);
/// As GetMessage without waiting: false when nothing is there now. A WM_QUIT read here is
/// returned (true) like any other message.
PLATFORM_API bool PeekMessage(ThreadMessage& out);
/// Runs the procedure of a timer message; other messages are left to the caller.
PLATFORM_API void DispatchMessage(const ThreadMessage& message);
/// Reads and dispatches every message and due timer now waiting in the calling thread's queue,
/// returning how many were handled. Non-timer messages are dropped, so call it only on a thread
/// whose messages are all timers, or where the caller does not want them.
PLATFORM_API int PumpMessages();

/// Starts a timer on the calling thread that comes due every `milliseconds` (at least 1); it is
/// read as a message by this thread's GetMessage, PeekMessage or PumpMessages, and its
/// procedure runs on this thread in DispatchMessage. A timer that came due is delivered once,
/// however late, and never again while its procedure runs. Returns the timer's id (never 0).
PLATFORM_API uint32_t SetThreadTimer(uint32_t milliseconds, TimerProc proc);
/// Stops a timer of the calling thread; false when it has no such timer.
PLATFORM_API bool KillThreadTimer(uint32_t timerId);

constexpr uint32_t WM_QUIT = 0x12;
constexpr uint32_t WM_TIMER = 0x113;

} // namespace plat
