/*
 * Checks the per-thread message queue and the timers delivered through it, using real threads and
 * short sleeps. Messages are posted to a thread by its id and read there by GetMessage, which
 * waits, or PeekMessage, which does not. A due timer is read as a message too, and its procedure
 * runs when that message is dispatched; PumpMessages does both steps for what is waiting. Timers
 * belong to the thread that set them, so the tests kill theirs before ending, as later tests may
 * read the same thread's queue.
 */
#include "platform/thread_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

/// Reads the calling thread's queue until WM_QUIT, dispatching timers, and returns the other
/// messages in the order read.
std::vector<plat::ThreadMessage> ReadUntilQuit() {
  std::vector<plat::ThreadMessage> read;
  plat::ThreadMessage m;
  while (plat::GetMessage(m)) {
    if (m.timer)
      plat::DispatchMessage(m);
    else
      read.push_back(m);
  }
  // The loop ends with the quit message still in `m`, so it can be checked here.
  EXPECT_EQ(m.message, plat::WM_QUIT);
  return read;
}

TEST(ThreadQueue, WorkersPostToTheReadingThreadInOrder) {
  // As the build worker reports to the dialog's thread: each worker's messages arrive in the
  // order posted, while the reader waits in GetMessage.
  plat::ThreadId ui = plat::CurrentThreadId();
  constexpr int kWorkers = 4;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([ui, w] {
      // Five messages per worker. The worker's number travels in wParam, and the negative lParam
      // shows that the sign survives the queue.
      for (uint32_t message = 1024; message <= 1028; ++message)
        EXPECT_TRUE(plat::PostThreadMessage(ui, message, w, -static_cast<intptr_t>(message)));
    });
  }
  // The quit has to be queued behind the workers' messages, so it is posted after they have been
  // joined. A separate thread does the joining because this one must be reading meanwhile.
  std::thread quitter([&] {
    for (auto& t : workers)
      t.join();
    plat::PostThreadMessage(ui, plat::WM_QUIT);
  });
  std::vector<plat::ThreadMessage> read = ReadUntilQuit();
  quitter.join();

  ASSERT_EQ(read.size(), kWorkers * 5u);
  // Messages of different workers may interleave, so the next expected number is kept per worker:
  // reading 1024 from worker 2 moves its entry to 1025 and leaves the others alone.
  std::vector<uint32_t> next(kWorkers, 1024);
  for (const auto& m : read) {
    // Must stop the test on failure, since wParam is the index into `next` on the following line.
    ASSERT_LT(m.wParam, static_cast<uintptr_t>(kWorkers));
    EXPECT_EQ(m.message, next[m.wParam]++);
    EXPECT_EQ(m.lParam, -static_cast<intptr_t>(m.message));
    EXPECT_EQ(m.timer, 0u);
  }
}

TEST(ThreadQueue, PostingFailsWithoutALivingQueue) {
  plat::ThreadId ended = 0;
  // The join makes sure the thread has ended before its id is used as a target.
  std::thread([&] { ended = plat::CurrentThreadId(); }).join();
  ASSERT_NE(ended, 0u);
  ASSERT_NE(ended, plat::CurrentThreadId());
  for (plat::ThreadId id : {plat::ThreadId{0}, ended, ended + 1000000}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(plat::PostThreadMessage(id, 1024));
  }
}

TEST(ThreadQueue, PeekMessageDoesNotWait) {
  plat::ThreadMessage m;
  EXPECT_FALSE(plat::PeekMessage(m));
  ASSERT_TRUE(plat::PostThreadMessage(plat::CurrentThreadId(), 1025, 7, 9));
  ASSERT_TRUE(plat::PostThreadMessage(plat::CurrentThreadId(), plat::WM_QUIT));
  ASSERT_TRUE(plat::PeekMessage(m));
  EXPECT_EQ(m.message, 1025u);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, 9);
  ASSERT_TRUE(plat::PeekMessage(m)) << "a quit message is returned by PeekMessage";
  EXPECT_EQ(m.message, plat::WM_QUIT);
  EXPECT_FALSE(plat::PeekMessage(m));
}

TEST(ThreadQueue, TimerFiresOnlyOnTheThreadThatSetIt) {
  std::thread::id ranOn;
  int runs = 0;
  uint32_t id = plat::SetThreadTimer(1, [&](uint32_t timerId) {
    EXPECT_NE(timerId, 0u);
    ranOn = std::this_thread::get_id();
    ++runs;
  });
  ASSERT_NE(id, 0u);

  // Another thread reading its own queue never sees the timer, nor can it stop it.
  std::thread([id] {
    // Twenty milliseconds give the short timer ample time to come due while the other thread
    // pumps.
    auto until = std::chrono::steady_clock::now() + 20ms;
    while (std::chrono::steady_clock::now() < until)
      plat::PumpMessages();
    EXPECT_FALSE(plat::KillThreadTimer(id));
  }).join();
  EXPECT_EQ(runs, 0);

  plat::ThreadMessage m;
  ASSERT_TRUE(plat::GetMessage(m));
  EXPECT_EQ(m.message, plat::WM_TIMER);
  EXPECT_EQ(m.timer, id);
  EXPECT_EQ(runs, 0) << "the procedure runs in DispatchMessage";
  plat::DispatchMessage(m);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(plat::KillThreadTimer(id));
}

TEST(ThreadQueue, KilledTimerNoLongerComesDue) {
  int runs = 0;
  uint32_t id = plat::SetThreadTimer(1, [&](uint32_t) { ++runs; });
  std::this_thread::sleep_for(5ms);
  plat::ThreadMessage due;
  // Takes the timer's message off the queue without running the procedure, which leaves a stale
  // message to dispatch after the kill.
  ASSERT_TRUE(plat::PeekMessage(due));
  ASSERT_EQ(due.timer, id);

  EXPECT_TRUE(plat::KillThreadTimer(id));
  EXPECT_FALSE(plat::KillThreadTimer(id));
  std::this_thread::sleep_for(5ms);
  plat::ThreadMessage m;
  EXPECT_FALSE(plat::PeekMessage(m));
  plat::DispatchMessage(due); // read before the kill: nothing left to run
  EXPECT_EQ(runs, 0);
}

TEST(ThreadQueue, TimerIsNotDeliveredAgainWhileItsProcedureRuns) {
  int depth = 0, deepest = 0, runs = 0;
  uint32_t id = 0;
  id = plat::SetThreadTimer(1, [&](uint32_t) {
    ++runs;
    // `depth` rises on entry and falls on exit, so a nested delivery would make `deepest` 2.
    deepest = std::max(deepest, ++depth);
    std::this_thread::sleep_for(5ms); // due again by now
    plat::ThreadMessage m;
    EXPECT_FALSE(plat::PeekMessage(m));
    EXPECT_EQ(plat::PumpMessages(), 0);
    --depth;
  });
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(plat::PumpMessages(), 1) << "a late timer is delivered once";
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(deepest, 1);
  EXPECT_TRUE(plat::KillThreadTimer(id));
}

TEST(ThreadQueue, TimerRepeatsUntilItsProcedureKillsIt) {
  // The console's delayed flush: a repeating timer that counts quiet ticks, then flushes.
  std::promise<plat::ThreadId> reader;
  std::thread console([&] {
    plat::ThreadId self = plat::CurrentThreadId();
    int quietTicks = 0;
    bool flushed = false;
    // The first 15 ticks return early. The 16th flushes, kills the timer from inside its own
    // procedure and posts the quit that ends ReadUntilQuit.
    plat::SetThreadTimer(1, [&](uint32_t id) {
      if (++quietTicks < 16)
        return;
      flushed = true;
      EXPECT_TRUE(plat::KillThreadTimer(id));
      plat::PostThreadMessage(self, plat::WM_QUIT);
    });
    reader.set_value(self);
    EXPECT_TRUE(ReadUntilQuit().empty());
    EXPECT_TRUE(flushed);
    EXPECT_EQ(quietTicks, 16);
  });
  reader.get_future().get();
  console.join();
}

TEST(ThreadQueue, PumpHandlesWhatIsWaitingAndDropsPlainMessages) {
  int runs = 0;
  uint32_t a = plat::SetThreadTimer(1, [&](uint32_t) { ++runs; });
  uint32_t b = plat::SetThreadTimer(1, [&](uint32_t) { ++runs; });
  EXPECT_NE(a, b);
  plat::PostThreadMessage(plat::CurrentThreadId(), 1026);
  std::this_thread::sleep_for(5ms);
  // Three counts both timers and the plain message, although the latter has no procedure to run.
  EXPECT_EQ(plat::PumpMessages(), 3);
  EXPECT_EQ(runs, 2);
  // Both timers go before the last peek, because one coming due again would make it return true.
  plat::KillThreadTimer(a);
  plat::KillThreadTimer(b);
  plat::ThreadMessage m;
  EXPECT_FALSE(plat::PeekMessage(m)) << "the plain message was dropped";
}

} // namespace
