// cmxrun: runs a tool service through the command engine from a shell, the words after the
// service's name read as the engine's command line (commands, values and command files).
//
//   cmxrun [--root folder] <service> [command words...]
//
// The engine attaches the service (a builder such as gen_tarvo, or a compiler library) as its
// secondary; each line it, the service or a nested compile sends is printed on standard output
// as it comes. At the end the errors and warnings are totalled as the wizard totals them, and the
// exit status is 0 only when the service's result was 0 and no error line came.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cmdengine/cmx_client.h"
#include "cmdengine/cmx_exception.h"
#include "platform/installation.h"

namespace {

/// The lines of one run as they arrive, with their totals.
struct Transcript {
  unsigned errors = 0;
  unsigned warnings = 0;
  int previousFlags = 0;
  bool lineOpen = false; // a compiler piece was printed and its line has not ended

  /// Counts a line as the wizard does: a complete compiler line that carries "[MDC#" continues
  /// the diagnostic before it and is not counted again.
  void Count(int flags, const char* text) {
    int effective = flags;
    if ((flags & CMX_MSG_COMPLETE) && strstr(text, "[MDC#"))
      effective = previousFlags;
    const int kind = effective & 0x0F;
    if (effective == flags) {
      if (kind == CMX_MSG_WARNING)
        ++warnings;
      else if (kind == CMX_MSG_ERROR || kind == CMX_MSG_FATAL)
        ++errors;
    }
    previousFlags = flags;
  }

  void Print(int flags, const char* text) {
    fputs(text, stdout);
    const size_t n = strlen(text);
    lineOpen = n > 0 ? text[n - 1] != '\n' : lineOpen;
    if ((flags & CMX_MSG_COMPLETE) && lineOpen) {
      fputc('\n', stdout);
      lineOpen = false;
    }
    fflush(stdout);
  }
};

Transcript gTranscript;

void OnMessage(int level, const char* text) {
  if (!text)
    return;
  gTranscript.Count(level, text);
  gTranscript.Print(level, text);
}

int Usage() {
  fputs("usage: cmxrun [--root folder] <service> [command words...]\n"
        "Runs the service through the command engine; the words are its command line "
        "(\"cmxrun <service> /?\" lists its commands).\n",
        stderr);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  std::string root;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--root" && first + 1 < argc)
      root = argv[++first];
    else if (arg.rfind("--root=", 0) == 0)
      root = arg.substr(7);
    else
      break;
  }
  if (first >= argc || argv[first][0] == '-')
    return Usage();
  const char* service = argv[first++];
  if (root.empty())
    root = plat::NexoraRoot();

  try {
    CCmxClient engine("cmdengine");
    if (!engine.IsAttached()) {
      fputs("cmxrun: the command engine has no service table\n", stderr);
      return 1;
    }
    const int init = engine.Init(root, OnMessage, service);
    if (init != CMX_OK) {
      fprintf(stderr, "cmxrun: the command engine cannot attach %s (code %d)\n", service, init);
      return 1;
    }
    std::vector<char*> words(argv + first, argv + argc);
    words.push_back(nullptr);
    const CmxResult result = engine.Execute(static_cast<int>(words.size()) - 1, words.data());
    if (gTranscript.lineOpen)
      fputc('\n', stdout);
    printf("%u error(s), %u warning(s)\n", gTranscript.errors, gTranscript.warnings);
    fflush(stdout); // before the result on stderr, so that a terminal shows them in order
    if (result.code != CMX_OK)
      fprintf(stderr, "cmxrun: %s returned with code %d\n", service, result.code);
    return result.code == CMX_OK && gTranscript.errors == 0 ? 0 : 1;
  } catch (const CCmxException& e) {
    fprintf(stderr, "cmxrun: %s\n", e.what());
    return 1;
  }
}
