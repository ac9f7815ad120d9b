// The calculator application: start-up by command line, registration of its automation server,
// and the server's lifetime.
#pragma once
#include <QObject>
#include <QStringList>

#include <memory>
#include <string>

#include "progbench/progid_mgr.h"

class CProgbenchFactory;

class CProgbenchApp : public QObject {
  Q_OBJECT
public:
  /// The ProgID: the server's bus name and its object's interface.
  static constexpr const char* kProgId = "Progbench.Progbench";

  CProgbenchApp();
  ~CProgbenchApp() override;

  /// Starts as the command line says: true when the program goes on as an automation server,
  /// false when it is done (ExitCode then tells how it ended).
  bool InitInstance(const QStringList& arguments);
  int ExitCode() const { return m_exitCode; }

  /// Writes the server's D-Bus service file; false when it cannot be written.
  bool RegisterServer();
  /// Removes the service file; false when there was none.
  bool UnregisterServer();

  /// One lock per automation object; the server ends when the last is given back.
  void Lock();
  void Unlock();

  /// Whether a whole argument is the switch after '-' or '/', compared without regard to case.
  static bool HasSwitch(const QStringList& arguments, const char* name);
  /// $XDG_DATA_HOME/dbus-1/services/Progbench.Progbench.service (XDG_DATA_HOME defaults to
  /// ~/.local/share).
  static std::string ServiceFilePath();
  /// The folder of the calculator's help pages under the installation root.
  static std::string HelpFolder();

  CProgIDMgr& Manager() { return m_manager; }

signals:
  /// The last automation object was released: the server's work is over.
  void serverEnded();

private:
  CProgIDMgr m_manager;
  std::unique_ptr<CProgbenchFactory> m_factory;
  int m_locks = 0;
  int m_exitCode = 0;
};
