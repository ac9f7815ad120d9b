// Start-up, registration and the server's lifetime.
#include "progbench/progbench_app.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/installation.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "progbench/auto_proxy.h"
#include "progbench/progbench_dlg.h"

namespace {

/// The text the registry's class key carried, kept as the service file's comment.
const char kDescription[] = "Corvane Standard Program ID Calculator";

/// A path as one word of a service file's Exec line.
std::string QuotedExecWord(const std::string& path) {
  // The result is wrapped in double quotes so that a path with blanks stays one word. Inside
  // quotes the four characters tested below need a backslash: /opt/a$b comes out as "/opt/a\$b".
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\' || c == '$' || c == '`')
      quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

} // namespace

CProgbenchApp::CProgbenchApp() = default;

CProgbenchApp::~CProgbenchApp() {
  // The factory was built on this application, so it goes first, while the manager is still
  // published and the members are still alive.
  m_factory.reset();
  // Another manager published in the meantime is left in place.
  if (PublishedManager() == &m_manager)
    PublishManager(nullptr);
}

bool CProgbenchApp::HasSwitch(const QStringList& arguments, const char* name) {
  // Starts at 1 because argument 0 is the program's own name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument.size() > 1 && (argument[0] == '-' || argument[0] == '/') &&
        argument.mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

std::string CProgbenchApp::ServiceFilePath() {
  return plat::JoinPath(plat::XdgFolder("XDG_DATA_HOME", ".local/share"),
                        std::string("dbus-1/services/") + kProgId + ".service");
}

std::string CProgbenchApp::HelpFolder() {
  return plat::JoinPath(plat::NexoraRoot(), "Help/progbench");
}

bool CProgbenchApp::RegisterServer() {
  // Resolves the link to the running executable, so the service file names the real program
  // however it was started.
  std::string program = plat::CanonicalPath("/proc/self/exe");
  // A line end in the path would let it write lines of its own into the file.
  if (program.empty() || program.find_first_of("\r\n") != std::string::npos)
    return false;
  std::string path = ServiceFilePath();
  // The error code overload keeps a failure from throwing; the result of the write below decides
  // what is returned.
  std::error_code ignored;
  std::filesystem::create_directories(plat::DirName(path), ignored);
  return plat::WriteFileAtomically(
      path, std::string("# ") + kDescription + "\n[D-BUS Service]\nName=" + kProgId +
                "\nExec=" + QuotedExecWord(program) + " -Automation\n");
}

bool CProgbenchApp::UnregisterServer() {
  return std::remove(ServiceFilePath().c_str()) == 0;
}

void CProgbenchApp::Lock() {
  ++m_locks;
}

void CProgbenchApp::Unlock() {
  // Two locks need two unlocks: 2 to 1 is silent, 1 to 0 emits. An unlock at 0 is ignored and does
  // not emit again.
  if (m_locks > 0 && --m_locks == 0)
    emit serverEnded();
}

bool CProgbenchApp::InitInstance(const QStringList& arguments) {
  QCoreApplication::setOrganizationName(QStringLiteral("Nexora"));
  // Comes before the switches are read because CProgbenchDlg picks up the published manager in its
  // constructor.
  if (m_manager.Load())
    PublishManager(&m_manager);

  // Tested before the registration switches, so a command line carrying both kinds serves.
  if (HasSwitch(arguments, "Automation") || HasSwitch(arguments, "Embedding")) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      plat::MessageBox(nxThisModule().LoadString(100), "", plat::MB_OK | plat::MB_ICONERROR);
      m_exitCode = 1;
      return false;
    }
    // The hidden windows come and go; only the objects keep the server running.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_factory = std::make_unique<CProgbenchFactory>(*this, bus);
    if (!m_factory->Register()) {
      m_factory.reset();
      m_exitCode = 1;
      return false;
    }
    return true;
  }
  if (HasSwitch(arguments, "Regserver")) {
    RegisterServer();
    return false;
  }
  if (HasSwitch(arguments, "Unregserver")) {
    UnregisterServer();
    return false;
  }
  // A plain start rewrites the service file, so a moved program is registered at its new place.
  // The modal dialog then runs to its end here, and the false keeps main out of its event loop.
  RegisterServer();
  CProgbenchDlg dialog;
  dialog.DoModal();
  return false;
}
