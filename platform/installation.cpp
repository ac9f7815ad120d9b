// The installation tree that the running process belongs to, found from this library's place.
#include "platform/installation.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/paths.h"
#include "platform/registry.h"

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

std::string NexoraRoot() {
  std::string root;
  if (RegQueryString(RegHive::LocalMachine, "SOFTWARE\\Nexora", "Nexora Path", root, PATH_MAX) &&
      !root.empty())
    return root;
  return DefaultNexoraRoot();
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
  // Never a folder relative to the current one: without a home there is no user hive.
  std::string folder = XdgFolder("XDG_CONFIG_HOME", ".config");
  if (folder.empty())
    return "";
  return JoinPath(folder, "nexora/user.reg");
}

std::string XdgFolder(const char* variable, const char* underHome) {
  const char* folder = std::getenv(variable);
  if (folder && *folder)
    return folder;
  std::string home = HomeFolder();
  return home.empty() ? "" : JoinPath(home, underHome);
}

} // namespace plat
