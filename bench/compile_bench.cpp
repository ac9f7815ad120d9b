// compile_bench: times compiles of a model through the command engine, as a builder's compiler
// driver runs them, and beside them tcc and gcc on the model's plain-C rendering; run by hand.
//
//   compile_bench [--runs N] [--library modcomp_tarvo|modcomp_brevik] [--root folder] model.kx
//
// The C rendering is model.c beside the model. Each run takes, one after the other: a compile in
// this process (a client attaches the engine, which loads the compiler, sends the options and
// Execute), the same compile as a process of its own, the compile stopped after the parse (by an
// error after the model's last line, so that the tables, the self-documentation and the output
// writers do not run), `tcc -c` and `gcc -fsyntax-only`.
// Reported: the least and the median wall time, the least time per token of the model's stream
// after preprocessing (system headers included), the peak resident memory of each process, and
// what the output stage adds to the compile.
#include <fcntl.h>
#include <spawn.h>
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
#include "modcomp/api.h"
#include "modcomp/lex/tokens.h"
#include "modcomp/state.h"
#include "platform/tests/scratch_folder.h"

extern char** environ;

namespace {

// Command ids of the compiler's option table.
constexpr int kIgnoreCwd = 0, kInclude = 10, kBaseName = 14;

struct Settings {
  std::string root = NEXORA_BUILD_DIR "/share/nexora";
  std::string library = "modcomp_tarvo";
  std::string model;
  std::string folder; // of the model: its part files are included from there
  std::string outputs;
};

std::string gMessages;
void Collect(int, const char* text) {
  gMessages += text;
}
void Quiet(int, const char*) {}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// One compile through the engine, in this process; its result code.
int CompileOnce(const Settings& s) {
  gMessages.clear();
  CCmxClient engine("cmdengine");
  if (engine.Init(s.root, Collect, s.library) != CMX_OK)
    return -1;
  engine.SetOptionFlag(kIgnoreCwd, false);
  engine.SetOptionString(kBaseName, (s.outputs + "/out").c_str());
  engine.SetOptionString(kInclude, s.folder.c_str());
  std::string model = s.model;
  char* arguments[] = {model.data(), nullptr};
  return engine.Execute(1, arguments).code;
}

/// The tokens of the model's stream after preprocessing, read by the compiler's own lexer.
long CountTokens(const Settings& s) {
  if (MdcInit(s.root.c_str(), Quiet) != 1)
    return -1;
  MdcSetOptionFlag(OPT_IGNORECWD, 0);
  MdcSetOptionString(OPT_INCLUDE, s.folder.c_str());
  static long count;
  static const char* path;
  count = 0;
  path = s.model.c_str();
  AbortGuard(
      [](void*) {
        OpenFileScope();
        StartInput(path);
        while (NextToken() != TK_EOF)
          ++count;
        PopAllInputs();
      },
      nullptr);
  bool failed = gState.diag.worstLevel > MSG_WARNING;
  ResetCompilerState();
  return failed ? -1 : count;
}

struct ProcessRun {
  double wall = 0;   // seconds
  long peakKiB = 0;  // peak resident memory
  bool ok = false;   // ran and exited with 0
  bool found = true; // the program could be started
};

/// Measures one run of a program (or, for "@compile", of a compile of the model) in a child of
/// this process, and writes its wall time, peak memory and exit state to standard output. It
/// runs in a process of its own made for it, because a child's peak memory is never below that
/// of the process it was forked from: this one is small.
int Measure(const Settings& s, char** words) {
  bool compile = strcmp(words[0], "@compile") == 0;
  bool stopped = strcmp(words[0], "@stopped") == 0; // a compile that must fail
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (compile)
      _exit(CompileOnce(s) == 0 ? 0 : 1);
    if (stopped)
      _exit(CompileOnce(s) != 0 ? 0 : 1);
    execvp(words[0], words);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0)
    return 1;
  double wall = Now() - start;
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  printf("%.9f %ld %d\n", wall, usage.ru_maxrss, code);
  return 0;
}

/// Runs `words` under a measuring process of this program.
ProcessRun RunMeasured(const std::string& self, const Settings& s,
                       const std::vector<std::string>& words) {
  std::vector<std::string> all = {self,   "--library", s.library, "--root",
                                  s.root, "--outputs", s.outputs, "--measure"};
  all.insert(all.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (const std::string& w : all)
    argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  ProcessRun run;
  int fds[2];
  if (pipe(fds) != 0)
    return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char text[128] = {};
  ssize_t got = spawned == 0 ? read(fds[0], text, sizeof text - 1) : 0;
  close(fds[0]);
  if (spawned == 0)
    waitpid(pid, nullptr, 0);
  int code = 127;
  if (got <= 0 || sscanf(text, "%lf %ld %d", &run.wall, &run.peakKiB, &code) != 3)
    return run;
  run.found = code != 127;
  run.ok = code == 0;
  return run;
}

/// The wall times of one program over the runs, and its peak memory.
struct Series {
  const char* label;
  std::vector<double> walls;
  long peakKiB = 0;
  bool missing = false;
  bool failed = false;

  void Add(const ProcessRun& run) {
    if (!run.found)
      missing = true;
    else if (!run.ok)
      failed = true;
    walls.push_back(run.wall);
    peakKiB = std::max(peakKiB, run.peakKiB);
  }
  double Least() const { return walls.empty() ? 0 : *std::min_element(walls.begin(), walls.end()); }
  double Median() const {
    std::vector<double> sorted = walls;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  void Print(long tokens) const {
    if (missing) {
      printf("%-26s not found\n", label);
      return;
    }
    printf("%-26s %9.2f %9.2f %9.1f", label, Least() * 1e3, Median() * 1e3,
           Least() * 1e9 / static_cast<double>(tokens));
    if (peakKiB)
      printf(" %9.1f", static_cast<double>(peakKiB) / 1024);
    else
      printf(" %9s", "-");
    printf("%s\n", failed ? "  (failed)" : "");
  }
};

int Usage() {
  fputs("usage: compile_bench [--runs N] [--library name] [--root folder] model.kx\n", stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  Settings s;
  int runs = 5;
  char** measured = nullptr; // a measuring process: the program to run
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, atoi(argv[++i]));
    else if (arg == "--library" && i + 1 < argc)
      s.library = argv[++i];
    else if (arg == "--root" && i + 1 < argc)
      s.root = argv[++i];
    else if (arg == "--outputs" && i + 1 < argc)
      s.outputs = argv[++i];
    else if (arg == "--measure" && i + 1 < argc) {
      measured = &argv[i + 1];
      break;
    } else if (arg[0] != '-' && s.model.empty())
      s.model = std::filesystem::absolute(arg).string();
    else
      return Usage();
  }
  if (measured) {
    bool compile = strcmp(measured[0], "@compile") == 0 || strcmp(measured[0], "@stopped") == 0;
    if (compile && measured[1])
      s.model = measured[1];
    // A stopped compile's wrapper lies elsewhere; the model's part files stay where they are.
    if (compile && measured[2])
      s.folder = measured[2];
    else
      s.folder = std::filesystem::path(s.model).parent_path().string();
    return Measure(s, measured);
  }
  if (s.model.empty())
    return Usage();
  s.folder = std::filesystem::path(s.model).parent_path().string();

  plat_test::ScratchFolder scratch;
  s.outputs = scratch.Path("");
  long tokens = CountTokens(s);
  if (tokens <= 0) {
    fprintf(stderr, "compile_bench: the model's tokens cannot be read\n");
    return 1;
  }
  if (CompileOnce(s) != 0) { // also warms the file cache
    fprintf(stderr, "compile_bench: the compile failed:\n%s", gMessages.c_str());
    return 1;
  }
  std::string self = "/proc/self/exe";
  char selfPath[4096];
  ssize_t n = readlink(self.c_str(), selfPath, sizeof selfPath - 1);
  if (n > 0)
    self.assign(selfPath, static_cast<size_t>(n));
  std::string cModel = s.folder + "/model.c";
  std::string empty = scratch.Write("empty.kx", "");
  // The model with an error after its last line: the parse is whole, and every stage after it
  // is skipped.
  std::string stopped = scratch.Write(
      "stopped.kx", "#include \"" + s.model + "\"\nint bench_stop = bench_no_such_name;\n");

  Series inProcess{"compile (in this process)", {}};
  Series process{"compile (a process)", {}};
  Series stoppedProcess{"stopped after the parse", {}};
  Series emptyProcess{"empty model (a process)", {}};
  Series tcc{"tcc -c", {}};
  Series gcc{"gcc -fsyntax-only", {}};
  for (int r = 0; r < runs; ++r) {
    double start = Now();
    int code = CompileOnce(s);
    inProcess.Add(ProcessRun{Now() - start, 0, code == 0, true});
    process.Add(RunMeasured(self, s, {"@compile", s.model}));
    stoppedProcess.Add(RunMeasured(self, s, {"@stopped", stopped, s.folder}));
    emptyProcess.Add(RunMeasured(self, s, {"@compile", empty}));
    tcc.Add(RunMeasured(self, s, {"tcc", "-c", cModel, "-o", scratch.Path("model.o")}));
    gcc.Add(RunMeasured(self, s, {"gcc", "-fsyntax-only", cModel}));
  }

  printf("%s: %ld tokens after preprocessing, %d runs\n", s.model.c_str(), tokens, runs);
  printf("%-26s %9s %9s %9s %9s\n", "", "least ms", "median ms", "ns/token", "peak MiB");
  for (const Series* series : {&inProcess, &process, &stoppedProcess, &emptyProcess, &tcc, &gcc})
    series->Print(tokens);
  if (stoppedProcess.Least() > emptyProcess.Least())
    printf("the stages after the parse, outputs included: %.2f ms, %.1f%% of the compile up to "
           "them (fixed cost of an empty model taken off both)\n",
           (process.Least() - stoppedProcess.Least()) * 1e3,
           100 * (process.Least() - stoppedProcess.Least()) /
               (stoppedProcess.Least() - emptyProcess.Least()));
  if (!tcc.missing && tcc.Least() > 0)
    printf("compile (a process) / tcc -c: %.2f; compile / gcc -fsyntax-only: %.2f\n",
           process.Least() / tcc.Least(), process.Least() / gcc.Least());
  return 0;
}
