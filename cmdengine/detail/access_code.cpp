// Reads the internal-mode access code from the installation's machine hive.
#include "cmdengine/detail/access_code.h"

#include "platform/registry.h"

std::string InternalAccessCode() {
  std::string code;
  // Nine letters and digits; anything longer is no code at all.
  if (!plat::RegQueryString(plat::RegHive::LocalMachine, "SOFTWARE\\Nexora\\Command Engine",
                            "Internal Access Code", code, 10))
    return {};
  return code;
}
