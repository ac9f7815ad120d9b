// Loading libraries by name with the installation's search rule, and symbol ownership checks.
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/strings.h"

namespace plat {
namespace {

std::string OneLine(const char* text) {
  std::string s = text ? text : "unknown error";
  std::string out;
  for (char c : s)
    if (c != '\n' && c != '\r' && c != '\t')
      out += c;
  return out;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0)
    return {};
  buffer[n] = '\0';
  return DirName(buffer);
}

/// lib<name>.so for a bare name: "gen_tarvo", "gen_tarvo.dll" and "libgen_tarvo.so" all give
/// "libgen_tarvo.so".
std::string LibraryFileName(const std::string& name) {
  std::string lower = ToLower(name);
  auto endsWith = [&](std::string_view suffix) {
    return lower.size() > suffix.size() &&
           lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (endsWith(".dll"))
    return "lib" + name.substr(0, name.size() - 4) + ".so";
  if (endsWith(".so"))
    return lower.compare(0, 3, "lib") == 0 ? name : "lib" + name;
  return "lib" + name + ".so";
}

/// The canonical paths that Open gave the loader, which names each library it loaded by the
/// path it was given: the path of a binary found among them needs no resolving again.
struct LoadedPaths {
  std::mutex lock;
  std::vector<std::string> paths;

  void Add(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock);
    if (std::find(paths.begin(), paths.end(), path) == paths.end())
      paths.push_back(path);
  }
  bool Has(const char* path) {
    std::lock_guard<std::mutex> guard(lock);
    return std::find(paths.begin(), paths.end(), path) != paths.end();
  }
};

LoadedPaths& CanonicalLoads() {
  static LoadedPaths* loads = new LoadedPaths; // outlives the libraries' own exit-time calls
  return *loads;
}

/// As ResolveLibrary; `canonical` tells whether the path it gives is canonical.
std::string Resolve(const std::string& name, const void* asker, bool& canonical) {
  canonical = false;
  if (name.empty())
    return {};
  if (name.find('/') != std::string::npos)
    return name;
  std::string file = LibraryFileName(name);
  // The asker's folder is canonical already: a plain file in it needs no resolving of every
  // component of its path again.
  std::string folder = ModuleFolder(asker);
  canonical = true;
  if (!folder.empty()) {
    std::string candidate = JoinPath(folder, file);
    struct stat st;
    if (lstat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      return candidate;
    if (FileExists(candidate))
      return CanonicalPath(candidate);
  }
  std::string candidate = JoinPath(JoinPath(ProgramFolder(), "../lib"), file);
  if (FileExists(candidate))
    return CanonicalPath(candidate);
  canonical = false;
  return {};
}

} // namespace

std::string ModulePath(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fname)
    return {};
  if (info.dli_fname[0] == '/' && CanonicalLoads().Has(info.dli_fname))
    return info.dli_fname;
  std::string path = info.dli_fname;
  if (path.empty() || path.find('/') == std::string::npos) {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0)
      path.assign(buffer, n);
  }
  return CanonicalPath(path);
}

std::string ModuleFolder(const void* address) {
  return DirName(ModulePath(address));
}

std::string ResolveLibrary(const std::string& name, const void* asker) {
  bool canonical = false;
  return Resolve(name, asker, canonical);
}

DynamicLibrary::~DynamicLibrary() {
  Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool DynamicLibrary::Open(const std::string& name, const void* asker) {
  Close();
  error_.clear();
  bool canonical = false;
  std::string path = Resolve(name, asker, canonical);
  if (path.empty()) {
    error_ = "The specified module could not be found.";
    return false;
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error_ = OneLine(dlerror());
    return false;
  }
  if (canonical)
    CanonicalLoads().Add(path);
  handle_ = handle;
  path_ = path;
  return true;
}

bool DynamicLibrary::Share(const DynamicLibrary& other) {
  Close();
  error_.clear();
  if (!other.handle_)
    return false;
  // Opening the same file again only counts one more reference on the loaded object.
  void* handle = dlopen(other.path_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) {
    error_ = OneLine(dlerror());
    return false;
  }
  handle_ = handle;
  path_ = other.path_;
  return true;
}

bool DynamicLibrary::Close() {
  if (!handle_)
    return true;
  dlerror();
  if (dlclose(handle_) != 0) {
    error_ = OneLine(dlerror());
    return false;
  }
  handle_ = nullptr;
  return true;
}

void* DynamicLibrary::FindOwnSymbol(const char* symbol) const {
  if (!handle_)
    return nullptr;
  void* address = dlsym(handle_, symbol);
  if (!address)
    return nullptr;
  // dlsym also searches the libraries this one links; a symbol of theirs does not count. The
  // object that holds the address is found from the loader's table of address ranges, which
  // costs far less than dladdr's search for the nearest symbol.
  struct link_map* map = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map)
    return nullptr;
  dl_find_object owner{};
  if (_dl_find_object(address, &owner) != 0 || owner.dlfo_link_map != map)
    return nullptr;
  return address;
}

} // namespace plat
