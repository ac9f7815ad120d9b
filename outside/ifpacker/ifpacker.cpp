// ifpacker: packs an external interface file (.xif) into its binary form (.xfb), which appears
// whole or not at all. Exit code 0 when the .xfb was written; otherwise one line on stderr.
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "outside/ifpacker/xfb_writer.h"
#include "outside/ifpacker/xif_reader.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text_file.h"

namespace {

enum ExitCode { kPacked = 0, kUsage = 1, kBadInput = 2, kNotWritten = 3 };

// Ids of the packer's string table.
enum : unsigned {
  kUsageText = 1,
  kHelpText = 2,
  kCannotRead = 10,
  kMalformed = 11,
  kUnknownEscape = 12,
  kValueTooLong = 13,
  kEndsEarly = 14,
  kLongRow = 15,
  kCannotWrite = 20,
  kTooLarge = 21,
  kSameFile = 22,
};

/// A text fit for a one-line message: control characters become '?', and a long text is cut.
std::string Printable(std::string_view text) {
  constexpr size_t kMost = 120;
  std::string out;
  for (char c : text.substr(0, kMost))
    out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  if (text.size() > kMost)
    out += "...";
  return out;
}

void Say(std::FILE* stream, unsigned id, ...) {
  va_list args;
  va_start(args, id);
  std::string text = plat::FormatV(plat::LoadString(id).c_str(), args);
  va_end(args);
  std::fprintf(stream, "ifpacker: %s\n", text.c_str());
}

/// True when both paths name one existing file, which packing would destroy.
bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void ReportFault(const std::string& xif, const ifpacker::XifReport& r) {
  using ifpacker::XifFault;
  std::string path = Printable(xif);
  switch (r.fault) {
  case XifFault::UnknownEscape:
    Say(stderr, kUnknownEscape, path.c_str(), Printable(r.escape).c_str(), r.line, r.column);
    break;
  case XifFault::ValueTooLong:
    Say(stderr, kValueTooLong, path.c_str(), r.line);
    break;
  case XifFault::EndsEarly:
    Say(stderr, kEndsEarly, path.c_str(), r.line, r.phase);
    break;
  default:
    Say(stderr, kMalformed, path.c_str(), r.line, Printable(r.text).c_str(), r.phase);
    break;
  }
}

} // namespace

int main(int argc, char** argv) {
  plat::ModuleScope scope(nxThisModule());
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::printf("%s\n%s\n", plat::LoadString(kUsageText).c_str(),
                plat::LoadString(kHelpText).c_str());
    return kPacked;
  }
  if (argc != 3) {
    std::fprintf(stderr, "%s\n", plat::LoadString(kUsageText).c_str());
    return kUsage;
  }
  const std::string xif = argv[1], xfb = argv[2];
  if (SameFile(xif.c_str(), xfb.c_str())) {
    Say(stderr, kSameFile, Printable(xfb).c_str());
    return kUsage;
  }

  std::string text;
  if (!plat::ReadFileText(xif, text)) {
    Say(stderr, kCannotRead, Printable(xif).c_str(), std::strerror(errno));
    return kBadInput;
  }
  ifpacker::XifContent content;
  ifpacker::XifReport report;
  if (!ifpacker::ReadXif(text, content, report)) {
    ReportFault(xif, report);
    return kBadInput;
  }
  std::string packed;
  if (!ifpacker::PackXfb(content, packed)) {
    Say(stderr, kTooLarge, Printable(xif).c_str());
    return kBadInput;
  }
  if (!plat::WriteFileAtomically(xfb, packed)) {
    Say(stderr, kCannotWrite, Printable(xfb).c_str(), std::strerror(errno));
    return kNotWritten;
  }
  for (int line : report.longRows)
    Say(stderr, kLongRow, line, Printable(xif).c_str());
  return kPacked;
}
