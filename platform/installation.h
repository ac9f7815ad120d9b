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
/// The installation root that the machine hive names (HKLM "SOFTWARE\Nexora" "Nexora Path"),
/// else DefaultNexoraRoot.
PLATFORM_API std::string NexoraRoot();
/// The folder of the installation's libraries.
PLATFORM_API std::string LibraryFolder();
/// The machine hive: $NEXORA_MACHINE_HIVE, else etc/nexora/machine.reg of the installation.
PLATFORM_API std::string MachineHivePath();
/// The user hive: $NEXORA_USER_HIVE, else $XDG_CONFIG_HOME/nexora/user.reg (default
/// ~/.config/nexora/user.reg, the home taken from the user database when $HOME is not set);
/// "" when the user has no home.
PLATFORM_API std::string UserHivePath();

/// A folder of the user's that an XDG variable names (XDG_CONFIG_HOME, XDG_DATA_HOME), else its
/// default under the home folder (".config", ".local/share"), the home taken from the user
/// database when $HOME is not set; "" when the user has no home.
PLATFORM_API std::string XdgFolder(const char* variable, const char* underHome);

} // namespace plat
