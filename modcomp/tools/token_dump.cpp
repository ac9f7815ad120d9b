// A test program: prints the token stream of a model file, one token a line (token code, text,
// file, line, column; constants add "=value"), and the compiler's messages on stderr.
//   token_dump [-r root] [-I folder]... [-D name]... [-t tabs] [-m N|E|L|S|F] model-file
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "modcomp/api.h"
#include "modcomp/tools/token_stream.h"

namespace {

void PrintMessage(int, const char* text) {
  fputs(text, stderr);
}

struct Run {
  const char* model;
  std::string out;
};

void ReadBody(void* context) {
  Run* run = static_cast<Run*>(context);
  modcomp_tools::ReadTokenStream(run->model, [&](const std::string& line) {
    run->out += line;
    run->out += '\n';
  });
}

uint32_t ModeOf(char letter) {
  switch (letter) {
  case 'N':
    return MODE_N;
  case 'E':
    return MODE_E;
  case 'L':
    return MODE_L;
  case 'S':
    return MODE_S;
  default:
    return MODE_F;
  }
}

} // namespace

int main(int argc, char** argv) {
  const char* root = NEXORA_BUILD_DIR "/share/nexora";
  std::vector<std::pair<int, const char*>> options;
  const char* mode = nullptr;
  const char* model = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 < argc && arg == "-r")
      root = argv[++i];
    else if (i + 1 < argc && arg == "-I")
      options.emplace_back(OPT_INCLUDE, argv[++i]);
    else if (i + 1 < argc && arg == "-D")
      options.emplace_back(OPT_DEFINE, argv[++i]);
    else if (i + 1 < argc && arg == "-t")
      options.emplace_back(OPT_TABSTOPS, argv[++i]);
    else if (i + 1 < argc && arg == "-m")
      mode = argv[++i];
    else
      model = argv[i];
  }
  if (!model) {
    fputs("usage: token_dump [-r root] [-I folder]... [-D name]... [-t tabs] [-m mode] model\n",
          stderr);
    return 2;
  }
  if (MdcInit(root, PrintMessage) != 1)
    return 2;
  MdcSetOptionFlag(OPT_IGNORECWD, 0);
  for (const auto& option : options)
    MdcSetOptionString(option.first, option.second);
  if (mode)
    gState.session.mode = ModeOf(mode[0]);
  Run run{model, {}};
  AbortGuard(ReadBody, &run);
  fputs(run.out.c_str(), stdout);
  int worst = gState.diag.worstLevel;
  ResetCompilerState();
  return worst > MSG_WARNING ? 1 : 0;
}
