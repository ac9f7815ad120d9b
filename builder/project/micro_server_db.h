// MicroServerDb::CMicroServerDb: the micro-server database of the installation, read from
// StdServers.xml, UserServers.xml and the interface files of the micro-server folder.
#pragma once
#include <string>

#include "builder/project/micro_servers.h"

namespace MicroServerDb {

/// The system's text for an error code, on one line.
std::string GetSystemErrorText(unsigned code);
/// The micro-server folder, absolute.
std::string GetServerFolder();
/// The absolute path of the file of that name in the micro-server folder; false when the name
/// is empty or absolute, or leads out of the folder.
bool GetServerFolderPath(const std::string& name, std::string& path);

class CMicroServerDb {
public:
  CMicroServerDb();
  virtual ~CMicroServerDb();

  /// Loads the standard file, the user's file when there is one, and the servers of the
  /// folder's interface files that neither describes. False, with every reason in `errors`,
  /// when a file cannot be read or holds corrupt data; nothing is thrown.
  bool Load(std::string& errors);
  /// Lists the server of an interface file unless a known server has an image of that name;
  /// false, with the reason in `errors`, when the name is refused or the listing fails.
  bool AddServer(const char* interfaceFile, std::string& errors);

  CMicroServers& GetServers() { return servers; }
  const CMicroServers& GetServers() const { return servers; }

  /// The folder of the database, with its path macro.
  static constexpr const char* kFolder = "$Nexora$/Brevik/MicroServers";

private:
  bool LoadFile(const char* path, std::string& errors);

  CMicroServers servers;
};

} // namespace MicroServerDb
