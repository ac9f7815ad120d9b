// build_bench: times a whole Tarvo build of a model through the command engine, as the wizard
// runs it, against the compile of that model alone; run by hand.
//
//   build_bench [--runs N] [--root folder] model.kx
//
// Each run takes, one after the other, each in a process of its own forked from this small one:
// the compile (a client attaches the engine with modcomp_tarvo and sends the compiler driver's
// options) and the build (the engine with gen_tarvo, the wizard's options, Execute: compile,
// interface files, .xif, .xfb, generated framework). Reported: the least and the median wall time
// of each, the build's least time over the compile's, and the peak resident memory of each.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cmdengine/cmx_client.h"
#include "platform/tests/scratch_folder.h"

namespace {

struct Settings {
  std::string root = NEXORA_BUILD_DIR "/share/nexora";
  std::string model;
  std::string folder; // of the model: its part files are included from there
  std::string outputs;
};

/// The first error line of a run, for its report.
std::string gError;
void Collect(int level, const char* text) {
  if ((level & 0x0F) >= 2 && gError.empty())
    gError = text;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// The program ID and the include folder that the build is given; the build's compiler driver
/// passes both on to its compile.
constexpr const char* kProgramId = "9F:FF:FF:05:00:0A:04:01";

/// The compile alone, with exactly the options, in their order, that the builder's compiler
/// driver sends for the build below: the build's predefined macros and the builder's version
/// macros, its program ID, the model's folder, the standard include folder and then the build's
/// include search path (the model's folder again).
int CompileOnce(const Settings& s) {
  enum : int { kIgnoreCwd = 0, kInclude = 10, kDefine = 11, kBaseName = 14, kProgramIdOption = 26 };
  CCmxClient engine("cmdengine");
  if (engine.Init(s.root, Collect, "modcomp_tarvo") != CMX_OK)
    return -1;
  engine.SetOptionFlag(kIgnoreCwd, false);
  engine.SetOptionString(kBaseName, (s.outputs + "/compile").c_str());
  engine.SetOptionString(kProgramIdOption, kProgramId);
  for (const char* macro : {"_TARVO", "_MODEL_FILE", "_WZF4", "_WZF_VERSION_40011"})
    engine.SetOptionString(kDefine, macro);
  engine.SetOptionString(kInclude, s.folder.c_str());
  engine.SetOptionString(kInclude, (s.root + "/KestrixC/Include").c_str());
  engine.SetOptionString(kInclude, s.folder.c_str());
  std::string model = s.model;
  char* arguments[] = {model.data(), nullptr};
  return engine.Execute(1, arguments).code;
}

/// The whole build, with the options the wizard sends for a Tarvo project.
int BuildOnce(const Settings& s) {
  enum : int { kPid = 2, kInclude = 4, kClock = 6, kSource = 9, kBaseName = 10, kOut = 11 };
  CCmxClient engine("cmdengine");
  if (engine.Init(s.root, Collect, "gen_tarvo") != CMX_OK)
    return -1;
  engine.SetOptionString(kPid, kProgramId);
  engine.SetOptionString(kClock, "10");
  engine.SetOptionString(kSource, s.model.c_str());
  engine.SetOptionString(kInclude, s.folder.c_str());
  engine.SetOptionString(kBaseName, "build");
  engine.SetOptionString(kOut, (s.outputs + "/build").c_str());
  return engine.Execute(0, nullptr).code;
}

struct Run {
  double wall = 0;  // seconds
  long peakKiB = 0; // peak resident memory
  int code = -1;    // the run's result
};

/// Runs one compile or build in a child of this process, which loads nothing itself: a child's
/// peak memory is never below that of the process it was forked from.
Run Measure(const Settings& s, bool build) {
  int fds[2];
  Run run;
  if (pipe(fds) != 0)
    return run;
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int code = build ? BuildOnce(s) : CompileOnce(s);
    dprintf(fds[1], "%d %s", code, gError.c_str());
    _exit(0);
  }
  close(fds[1]);
  char text[512] = {};
  const ssize_t got = pid > 0 ? read(fds[0], text, sizeof text - 1) : 0;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0 || got <= 0)
    return run;
  run.wall = Now() - start;
  run.peakKiB = usage.ru_maxrss;
  run.code = atoi(text);
  if (run.code != 0 && gError.empty()) {
    const char* message = strchr(text, ' ');
    gError = message ? message + 1 : "";
  }
  return run;
}

struct Series {
  explicit Series(const char* label) : label(label) {}

  const char* label;
  std::vector<double> walls;
  long peakKiB = 0;
  int failure = 0; // the result of a run that failed, 0 when none did

  void Add(const Run& run) {
    walls.push_back(run.wall);
    peakKiB = std::max(peakKiB, run.peakKiB);
    if (run.code != 0)
      failure = run.code;
  }
  double Least() const { return *std::min_element(walls.begin(), walls.end()); }
  double Median() const {
    std::vector<double> sorted = walls;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
  void Print() const {
    printf("%-10s %9.2f %9.2f %9.1f", label, Least() * 1e3, Median() * 1e3,
           static_cast<double>(peakKiB) / 1024);
    if (failure)
      printf("  (failed with %d)", failure);
    printf("\n");
  }
};

} // namespace

int main(int argc, char** argv) {
  Settings s;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    else if (arg == "--root" && i + 1 < argc)
      s.root = argv[++i];
    else if (arg[0] != '-' && s.model.empty())
      s.model = std::filesystem::absolute(arg).string();
    else {
      fputs("usage: build_bench [--runs N] [--root folder] model.kx\n", stderr);
      return 2;
    }
  }
  if (s.model.empty()) {
    fputs("usage: build_bench [--runs N] [--root folder] model.kx\n", stderr);
    return 2;
  }
  s.folder = std::filesystem::path(s.model).parent_path().string();
  plat_test::ScratchFolder scratch;
  s.outputs = scratch.Path("");
  std::filesystem::create_directory(s.outputs + "/build");

  Series compile("compile"), build("build");
  Measure(s, false); // warms the file cache
  for (int r = 0; r < runs; ++r) {
    compile.Add(Measure(s, false));
    build.Add(Measure(s, true));
  }
  printf("%-10s %9s %9s %9s\n", "", "least ms", "median ms", "peak MiB");
  compile.Print();
  build.Print();
  // On a shared machine one lucky compile moves the ratio of the least times a long way; the
  // ratio of the medians shows whether it held.
  printf("build / compile: %.2f (least times), %.2f (median times)\n",
         build.Least() / compile.Least(), build.Median() / compile.Median());
  if (!gError.empty())
    printf("first error: %s\n", gError.c_str());
  return compile.failure || build.failure ? 1 : 0;
}
