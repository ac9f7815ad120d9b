// Per-thread message queues and thread timers: posted messages wait under the queue's lock,
// timers belong to their thread alone and come due only while it reads its queue.
#include "platform/thread_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

/// The part of a thread's queue that other threads post to.
struct PostedQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<ThreadMessage> messages;
};

struct Timer {
  uint32_t id;
  Clock::duration period;
  Clock::time_point due;
  TimerProc proc;
  bool running = false; // its procedure is on the stack: it is not delivered again meanwhile
};

/// Queues of the living threads by id. It outlives every thread, the main one included, so it
/// is never destroyed.
struct Registry {
  std::mutex mutex;
  std::unordered_map<ThreadId, PostedQueue*> queues;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::atomic<ThreadId> nextThreadId{1};
std::atomic<uint32_t> nextTimerId{1};

/// One thread's queue and timers, made on the thread's first use and unregistered when the
/// thread ends. Ids are never reused, so a post to an ended thread finds nothing.
struct ThreadState {
  ThreadId id = nextThreadId++;
  PostedQueue queue;
  std::vector<std::shared_ptr<Timer>> timers; // this thread's own, never seen by others

  ThreadState() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.queues[id] = &queue;
  }
  ~ThreadState() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.queues.erase(id);
  }
};

ThreadState& Self() {
  thread_local ThreadState state;
  return state;
}

/// The earliest due timer that is not running, or null.
Timer* NextTimer(ThreadState& self) {
  Timer* next = nullptr;
  for (auto& t : self.timers)
    if (!t->running && (!next || t->due < next->due))
      next = t.get();
  return next;
}

ThreadMessage TimerMessage(Timer& timer, Clock::time_point now) {
  // A timer that fell behind is delivered once and then runs on from now, as it would if its
  // thread had been reading all along.
  timer.due = now + timer.period;
  ThreadMessage m;
  m.message = WM_TIMER;
  m.wParam = timer.id;
  m.timer = timer.id;
  return m;
}

/// Takes the next posted message, or else a due timer; with `wait` it waits for one of them.
/// Posted messages go first, as a timer is only a reminder.
bool NextMessage(ThreadMessage& out, bool wait) {
  ThreadState& self = Self();
  std::unique_lock lock(self.queue.mutex);
  for (;;) {
    if (!self.queue.messages.empty()) {
      out = self.queue.messages.front();
      self.queue.messages.pop_front();
      return true;
    }
    Timer* timer = NextTimer(self);
    Clock::time_point now = Clock::now();
    if (timer && timer->due <= now) {
      out = TimerMessage(*timer, now);
      return true;
    }
    if (!wait)
      return false;
    if (timer)
      self.queue.posted.wait_until(lock, timer->due);
    else
      self.queue.posted.wait(lock);
  }
}

} // namespace

ThreadId CurrentThreadId() {
  return Self().id;
}

bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Registry& r = TheRegistry();
  std::lock_guard registryLock(r.mutex);
  auto it = r.queues.find(thread);
  if (it == r.queues.end())
    return false;
  PostedQueue& queue = *it->second;
  {
    std::lock_guard lock(queue.mutex);
    queue.messages.push_back(ThreadMessage{message, wParam, lParam, 0});
  }
  queue.posted.notify_one();
  return true;
}

bool GetMessage(ThreadMessage& out) {
  NextMessage(out, true);
  return out.message != WM_QUIT;
}

bool PeekMessage(ThreadMessage& out) {
  return NextMessage(out, false);
}

void DispatchMessage(const ThreadMessage& message) {
  if (!message.timer)
    return;
  ThreadState& self = Self();
  auto it = std::find_if(self.timers.begin(), self.timers.end(),
                         [&](auto& t) { return t->id == message.timer; });
  if (it == self.timers.end())
    return; // killed since it came due
  // The procedure may kill its own timer; the shared pointer keeps it alive until it returns.
  std::shared_ptr<Timer> timer = *it;
  timer->running = true;
  struct Done {
    Timer& t;
    ~Done() { t.running = false; }
  } done{*timer};
  timer->proc(timer->id);
}

int PumpMessages() {
  // Only what is there now: a timer comes due at most once per call, so a procedure slower
  // than its period cannot keep the pump going.
  ThreadState& self = Self();
  Clock::time_point start = Clock::now();
  int handled = 0;
  ThreadMessage m;
  for (;;) {
    {
      std::unique_lock lock(self.queue.mutex);
      if (!self.queue.messages.empty()) {
        self.queue.messages.pop_front();
        ++handled;
        continue;
      }
      Timer* timer = NextTimer(self);
      if (!timer || timer->due > start)
        break;
      m = TimerMessage(*timer, Clock::now());
    }
    DispatchMessage(m);
    ++handled;
  }
  return handled;
}

uint32_t SetThreadTimer(uint32_t milliseconds, TimerProc proc) {
  ThreadState& self = Self();
  uint32_t id = nextTimerId++;
  if (id == 0)
    id = nextTimerId++;
  // A zero period would come due on every read and starve the queue's other work.
  auto period = std::chrono::milliseconds(std::max<uint32_t>(milliseconds, 1));
  auto timer = std::make_shared<Timer>(Timer{id, period, Clock::now() + period, std::move(proc)});
  std::lock_guard lock(self.queue.mutex);
  self.timers.push_back(std::move(timer));
  return id;
}

bool KillThreadTimer(uint32_t timerId) {
  ThreadState& self = Self();
  std::lock_guard lock(self.queue.mutex);
  auto it = std::find_if(self.timers.begin(), self.timers.end(),
                         [&](auto& t) { return t->id == timerId; });
  if (it == self.timers.end())
    return false;
  self.timers.erase(it);
  return true;
}

} // namespace plat
