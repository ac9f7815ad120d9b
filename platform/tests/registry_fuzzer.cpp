// Fuzz target of the registry's hive reader: any bytes read as a hive without harm, and a write
// to such a hive either leaves the file as it was or keeps every value it read.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "platform/registry.h"
#include "platform/tests/scratch_folder.h"
#include "platform/text_file.h"

namespace {

using Snapshot = std::map<std::pair<std::string, std::string>, plat::RegValue>;

/// Every value of the machine hive below `key`, by key path and value name in lower case.
void Take(const std::string& key, Snapshot& out, int depth) {
  if (depth > 32)
    return;
  for (const std::string& name : plat::RegEnumValues(plat::RegHive::LocalMachine, key)) {
    auto value = plat::RegQueryValue(plat::RegHive::LocalMachine, key, name);
    if (!value)
      __builtin_trap(); // a value it lists must read
    std::string lowKey, lowName;
    for (char c : key)
      lowKey += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char c : name)
      lowName += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.emplace(std::make_pair(lowKey, lowName), *value);
  }
  for (const std::string& sub : plat::RegEnumSubkeys(plat::RegHive::LocalMachine, key))
    Take(key.empty() ? sub : key + "\\" + sub, out, depth + 1);
}

bool Same(const plat::RegValue& a, const plat::RegValue& b) {
  return a.type == b.type && a.data == b.data && a.dword == b.dword;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plat_test::ScratchFolder scratch; // removed when the fuzzer ends
  static const std::string hive = scratch.Path("machine.reg");
  static const bool pointed = setenv("NEXORA_MACHINE_HIVE", hive.c_str(), 1) == 0;
  if (!scratch.Made() || !pointed)
    std::abort();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  scratch.Write("machine.reg", bytes);

  Snapshot before;
  Take("", before, 0);
  bool forged = plat::RegKeyExists(plat::RegHive::LocalMachine, "Forged");
  const std::string probe = "probe\n[HKEY_LOCAL_MACHINE\\Forged]";
  if (!plat::RegSetString(plat::RegHive::LocalMachine, "Fuzz\\Probe", "Value", probe)) {
    std::string now;
    if (!plat::ReadFileText(hive, now) || now != bytes)
      __builtin_trap(); // a refused write changed the hive
    return 0;
  }
  Snapshot after;
  Take("", after, 0);
  for (const auto& [where, value] : before) {
    if (where.first == "fuzz\\probe" && where.second == "value")
      continue;
    auto it = after.find(where);
    if (it == after.end() || !Same(it->second, value))
      __builtin_trap(); // the rewrite lost or changed a value it had read
  }
  auto written = after.find({"fuzz\\probe", "value"});
  if (written == after.end() || written->second.data != probe ||
      plat::RegKeyExists(plat::RegHive::LocalMachine, "Forged") != forged)
    __builtin_trap(); // the value did not read back, or its text made a key
  return 0;
}
