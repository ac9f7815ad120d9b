// Modules, their string tables and the current-module guard.
#include "platform/module.h"

#include <algorithm>

namespace plat {
namespace {
// Keeps each module's strings sorted by id for a binary search, and a pointer per thread to the
// current module, which nested ModuleScope guards set and restore.
thread_local const Module* tCurrent = nullptr;
}

Module::Module(const char* name, const StringEntry* strings, std::size_t count)
    : name_(name), sorted_(strings, strings + count) {
  // The sort is stable so that, among entries sharing an id, the search finds the one listed
  // first.
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; });
}

const char* Module::LoadString(unsigned id) const {
  auto it =
      std::lower_bound(sorted_.begin(), sorted_.end(), id, [](const StringEntry& e, unsigned v) {
        return static_cast<unsigned>(e.id) < v;
      });
  if (it == sorted_.end() || static_cast<unsigned>(it->id) != id)
    return "";
  return it->text;
}

const Module* CurrentModule() {
  return tCurrent;
}

// Only the address is kept, so the module must outlive the scope.
ModuleScope::ModuleScope(const Module& module) : previous_(tCurrent) {
  tCurrent = &module;
}
ModuleScope::~ModuleScope() {
  tCurrent = previous_;
}

std::string LoadString(unsigned id) {
  return tCurrent ? std::string(tCurrent->LoadString(id)) : std::string();
}

} // namespace plat
