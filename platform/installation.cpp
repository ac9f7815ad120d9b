// The installation tree that the running process belongs to, found from this library's place.
#include "platform/installation.h"

#include <climits>
#include <cstdlib>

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

std::string UserHivePath() {
  const char* hive = std::getenv("NEXORA_USER_HIVE");
  if (hive && *hive)
    return hive;
  return JoinPath(XdgFolder("XDG_CONFIG_HOME", ".config"), "nexora/user.reg");
}

std::string XdgFolder(const char* variable, const char* underHome) {
  const char* folder = std::getenv(variable);
  if (folder && *folder)
    return folder;
  const char* home = std::getenv("HOME");
  return JoinPath(home ? home : "", underHome);
}

} // namespace plat
