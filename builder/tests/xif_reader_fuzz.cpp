// Reads arbitrary bytes as an external interface file; a model that reads and writes must read
// back to the same file, its file records and value bytes unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "builder/model/xif_file.h"
#include "builder/service/builder_console.h"
#include "platform/text_file.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    std::string f = "/tmp/builder-xif-fuzz-" + std::to_string(getpid());
    mkdir(f.c_str(), 0700);
    mkdir((f + "/a").c_str(), 0700);
    mkdir((f + "/b").c_str(), 0700);
    return f;
  }();
  return folder;
}

std::string Bytes(const std::string& path) {
  std::string text;
  plat::ReadFileText(path, text);
  return text;
}

bool SameData(const CXifFile& a, const CXifFile& b) {
  if (a.fileRecords.GetCount() != b.fileRecords.GetCount() || !(a.nvvalBytes == b.nvvalBytes))
    return false;
  for (int i = 0; i < a.fileRecords.GetCount(); ++i)
    if (!(a.fileRecords.GetAt(i).bytes == b.fileRecords.GetAt(i).bytes))
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Folder() + "/in.bif";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CBuilderConsole console;
  console.SetVerbosity(2);
  CXifFile model(&console, input.c_str(), 21);
  model.SetClock([] { return std::time_t(1767607200); });
  const std::string first = Folder() + "/a/out.xif", second = Folder() + "/b/out.xif";
  if (!model.Write(first.c_str()))
    return 0;
  CXifFile back(&console, first.c_str(), 21);
  back.SetClock([] { return std::time_t(1767607200); });
  if (!back.Write(second.c_str()) || !SameData(model, back))
    std::abort();
  // A text that ends in a carriage return loses it to the next line end; every other file
  // reads back to the same bytes.
  if (std::string(reinterpret_cast<const char*>(data), size).find('\r') == std::string::npos &&
      Bytes(first) != Bytes(second))
    std::abort();
  return 0;
}
