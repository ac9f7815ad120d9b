// Outside programs: posix_spawn with an argument vector, a bounded wait on a process descriptor
// (or short sleeps where the kernel has none), and the end of the whole process group on
// timeout.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/system_error.h"

extern char** environ;

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGraceMs = 1000; // how long a program asked to terminate has before it is killed
constexpr int kSleepMs = 5;    // the polling step without a process descriptor

// Signals whose handling the program starts with at their defaults, whatever this process does
// with them.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                   SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM};

/// Whether the child has ended, leaving it unreaped so that its process group stays its own.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
    if (errno != EINTR)
      return true; // not our child any more: this process has its children reaped for it
  }
  return info.si_pid == pid;
}

/// Waits until the child has ended or `waitMs` have passed; true when it has ended.
bool WaitForEnd(pid_t pid, int waitMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended;
  while (!(ended = HasEnded(pid))) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      break;
    if (descriptor >= 0) {
      pollfd ready{descriptor, POLLIN, 0};
      poll(&ready, 1, static_cast<int>(left));
    } else {
      usleep(static_cast<useconds_t>(std::min<long long>(left, kSleepMs)) * 1000);
    }
  }
  if (descriptor >= 0)
    close(descriptor);
  return ended;
}

/// Reaps the child and gives its exit code, 128 + the signal for a signal.
int Reap(pid_t pid) {
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reaped != pid)
    return -1;
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  return -1;
}

/// The spawn settings: streams on /dev/null, a group of its own, default signal handling.
class SpawnSettings {
public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int s : kDefaultSignals)
      sigaddset(&signals, s);
    posix_spawnattr_setsigdefault(&attributes, &signals);
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         int waitMs) {
  ProcessResult result;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnSettings settings;
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &settings.actions, &settings.attributes,
                                argv.data(), environ);
  if (error != 0) {
    result.startError = SystemErrorFromErrno(error);
    return result;
  }
  result.started = true;
  if (!WaitForEnd(pid, waitMs)) {
    // The group is still ours while its leader is unreaped, so the signals reach only what the
    // program started.
    result.timedOut = true;
    kill(-pid, SIGTERM);
    WaitForEnd(pid, kGraceMs);
    kill(-pid, SIGKILL);
  }
  result.exitCode = Reap(pid);
  return result;
}

} // namespace plat
