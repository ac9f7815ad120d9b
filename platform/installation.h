// Where the running installation lies: the tree that holds bin/, lib/, the installation root
// and the machine registry hive.
#pragma once
#include <string>

#include "platform/api.h"

namespace plat {

/// The top of the installation this process runs from (the folder above lib/).
PLATFORM_API std::string InstallationFolder();
/// The installation root that $Nexora$ names when no registry value names another.
PLATFORM_API std::string DefaultNexoraRoot();
/// The folder of the installation's libraries.
PLATFORM_API std::string LibraryFolder();
/// The machine hive: $NEXORA_MACHINE_HIVE, else etc/nexora/machine.reg of the installation.
PLATFORM_API std::string MachineHivePath();
/// The user hive: $NEXORA_USER_HIVE, else $XDG_CONFIG_HOME/nexora/user.reg (default
/// ~/.config/nexora/user.reg, the home taken from the user database when $HOME is not set);
/// "" when the user has no home.
PLATFORM_API std::string UserHivePath();

} // namespace plat
