// The installation tree that the running process belongs to, found from this library's place.
#include "platform/installation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/paths.h"

namespace plat {

std::string LibraryFolder() {
  return ModuleFolder(reinterpret_cast<const void*>(&LibraryFolder));
}

std::string InstallationFolder() {
  return DirName(LibraryFolder());
}

std::string DefaultNexoraRoot() {
  return JoinPath(InstallationFolder(), "share/nexora");
}

std::string MachineHivePath() {
  const char* hive = std::getenv("NEXORA_MACHINE_HIVE");
  if (hive && *hive)
    return hive;
  return JoinPath(InstallationFolder(), "etc/nexora/machine.reg");
}

namespace {

/// The user's home folder: $HOME, else the user database's entry; "" when neither names one.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home)
    return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/')
    return "";
  return found->pw_dir;
}

} // namespace

std::string UserHivePath() {
  const char* hive = std::getenv("NEXORA_USER_HIVE");
  if (hive && *hive)
    return hive;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && *config) {
    folder = config;
  } else {
    // Never a folder relative to the current one: without a home there is no user hive.
    std::string home = HomeFolder();
    if (home.empty())
      return "";
    folder = JoinPath(home, ".config");
  }
  return JoinPath(folder, "nexora/user.reg");
}

} // namespace plat
