// The automation object and its class factory on the session bus.
#include "progbench/auto_proxy.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include <climits>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/strings.h"
#include "progbench/progbench_app.h"
#include "progbench/progid_mgr.h"

namespace {
const char kObjectPath[] = "/Progbench";
const char kFactoryPath[] = "/";
const char kInstanceTaken[] = "Progbench.Progbench.Error.InstanceTaken";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
} // namespace

// The application lock is taken before the window is made, and the destructor gives it back only
// after both windows are gone. `m_manager` may be null, so every property that uses it tests it
// first.
CProgbenchDlgAutoProxy::CProgbenchDlgAutoProxy(CProgbenchApp* app)
    : m_app(app), m_manager(PublishedManager()) {
  if (m_app)
    m_app->Lock();
  CreateDialog();
}

// A dialog still open from StartExecute has no parent to delete it, so it goes here; with none
// open the pointer is null and the delete does nothing.
CProgbenchDlgAutoProxy::~CProgbenchDlgAutoProxy() {
  delete m_modal.data();
  DestroyDialog();
  if (m_app)
    m_app->Unlock();
}

void CProgbenchDlgAutoProxy::CreateDialog() {
  auto* dialog = new CProgbenchDlg(nullptr);
  dialog->SetAutoProxy(this);
  dialog->Create();
  m_dialog = dialog;
  // Keeps the low 31 bits so that the id fits a non-negative int: 0x80000012 is reported as 0x12.
  m_windowHandle = static_cast<int>(dialog->winId() & 0x7FFFFFFF);
}

// From here until the next CreateDialog, SPIDHWND reads 0, Visible reads false and setting Visible
// does nothing.
void CProgbenchDlgAutoProxy::DestroyDialog() {
  delete m_dialog.data();
  m_dialog = nullptr;
  m_windowHandle = 0;
}

bool CProgbenchDlgAutoProxy::GetVisible() const {
  return m_dialog && m_dialog->isVisible();
}

void CProgbenchDlgAutoProxy::SetVisible(bool visible) {
  if (m_dialog)
    m_dialog->ShowByAutomation(visible);
}

QString CProgbenchDlgAutoProxy::GetProgramID() const {
  return m_manager ? Q(m_manager->GetProgramID()) : QString();
}

void CProgbenchDlgAutoProxy::SetProgramID(const QString& id) {
  if (m_manager)
    m_manager->SetProgramID(id.toStdString(), true);
}

// An empty name is returned as it is; only the "enter number" text, in any case, is replaced by
// digits. Several numbers share one prefix: fields that convert to "02" and "0A" give "0x020A".
QString
CProgbenchDlgAutoProxy::NameOrNumber(const std::string& name,
                                     std::initializer_list<std::pair<std::string, int>> numbers) {
  if (name.empty() || !plat::EqualsNoCase(name, CProgIDMgr::EnterNumberText()))
    return Q(name);
  std::string text = "0x";
  for (const auto& [number, width] : numbers) {
    std::string digits;
    CProgIDMgr::ToHexField(number, width, digits);
    text += digits;
  }
  return Q(text);
}

QString CProgbenchDlgAutoProxy::PairName(std::string (CProgIDMgr::*get)(std::string&),
                                         int width) const {
  if (!m_manager)
    return {};
  std::string number;
  // The getter returns the name and fills `number` by reference, so it must run before the list
  // below copies `number`.
  std::string name = (m_manager->*get)(number);
  return NameOrNumber(name, {{number, width}});
}

QString CProgbenchDlgAutoProxy::GetManufacturer() const {
  return PairName(&CProgIDMgr::GetManufacturer, 5);
}

// The class getter yields two numbers, which PairName cannot take, so both go into one
// four-digit-wide text here.
QString CProgbenchDlgAutoProxy::GetClass() const {
  if (!m_manager)
    return {};
  std::string classNumber, subclassNumber;
  std::string name = m_manager->GetDeviceClass(classNumber, subclassNumber);
  return NameOrNumber(name, {{classNumber, 2}, {subclassNumber, 2}});
}

QString CProgbenchDlgAutoProxy::GetSubclass() const {
  return PairName(&CProgIDMgr::GetUsage, 2);
}

QString CProgbenchDlgAutoProxy::GetTransceiver() const {
  return PairName(&CProgIDMgr::GetChannelType, 2);
}

QString CProgbenchDlgAutoProxy::GetChannelType() const {
  return GetTransceiver();
}

QString CProgbenchDlgAutoProxy::GetModel() const {
  return m_manager ? Q("0x" + m_manager->GetModel()) : QString();
}

bool CProgbenchDlgAutoProxy::GetChangeableInterface() const {
  return m_manager && m_manager->IsChangeableInterface();
}

// The version is a text in the model. An empty one, or one with any other character than a digit,
// such as "1.2", reads as 0.
int CProgbenchDlgAutoProxy::GetDataFileVersion() const {
  if (!m_manager)
    return 0;
  const std::string& version = m_manager->GetDataFileVersion();
  for (char c : version)
    if (c < '0' || c > '9')
      return 0;
  long long value = 0;
  // Clamping at each digit keeps the product within long long however long the text is:
  // "3000000000" reaches 300000000, then stops at 2147483647.
  for (char c : version)
    value = std::min<long long>(value * 10 + (c - '0'), INT_MAX);
  return static_cast<int>(value);
}

void CProgbenchDlgAutoProxy::SetDataFileVersion(int version) {
  if (m_manager)
    m_manager->SetDataFileVersion(std::to_string(version));
}

// Returns once the dialog is open; `done` runs later from the finished handler. That connection is
// bound to this object, so it ends with it.
void CProgbenchDlgAutoProxy::StartExecute(std::function<void(bool)> done) {
  DestroyDialog();
  auto* modal = new CProgbenchDlg(nullptr);
  m_modal = modal;
  connect(modal, &QDialog::finished, this, [this, modal, done](int result) {
    // The dialog is still emitting its signal here, so its deletion has to wait for the event
    // loop.
    modal->deleteLater();
    // The hidden window is back before `done` sends the reply, so a client that reads on at once
    // finds it.
    if (!m_dialog)
      CreateDialog();
    done(result == plat::IDOK);
  });
  modal->OpenModal();
}

bool CProgbenchDlgAutoProxy::Execute() {
  if (calledFromDBus()) {
    setDelayedReply(true);
    // The call's message and connection are available only during the call, so copies go into the
    // callback for the late reply.
    QDBusMessage call = message();
    QDBusConnection bus = connection();
    StartExecute([call, bus](bool confirmed) mutable { bus.send(call.createReply(confirmed)); });
    return false; // the reply goes when the dialog closes
  }
  DestroyDialog();
  bool confirmed;
  {
    // The inner block destroys the modal dialog before CreateDialog makes the hidden one again.
    CProgbenchDlg modal(nullptr);
    confirmed = modal.DoModal() == plat::IDOK;
  }
  CreateDialog();
  return confirmed;
}

CProgbenchFactory::CProgbenchFactory(CProgbenchApp& app, QDBusConnection bus)
    : m_app(app), m_bus(std::move(bus)) {}

CProgbenchFactory::~CProgbenchFactory() {
  ReleaseObject();
  m_bus.unregisterObject(kFactoryPath);
  m_bus.unregisterService(CProgbenchApp::kProgId);
}

// The factory is exported before the name is claimed, so whoever sees the name finds the factory
// behind it. A failed claim takes the export back.
bool CProgbenchFactory::Register() {
  if (!m_bus.registerObject(kFactoryPath, this, QDBusConnection::ExportScriptableSlots))
    return false;
  if (!m_bus.registerService(CProgbenchApp::kProgId)) {
    m_bus.unregisterObject(kFactoryPath);
    return false;
  }
  return true;
}

QDBusObjectPath CProgbenchFactory::CreateInstance() {
  if (m_object) {
    sendErrorReply(kInstanceTaken, "This server's object belongs to another client; ask again.");
    return {};
  }
  // The caller's bus name identifies the owner: Release compares against it and the watcher
  // follows it.
  m_client = message().service();
  m_object = std::make_unique<CProgbenchDlgAutoProxy>(&m_app);
  m_bus.registerObject(kObjectPath, m_object.get(),
                       QDBusConnection::ExportAllProperties |
                           QDBusConnection::ExportScriptableSlots);
  // The next client's request starts a server of its own.
  m_bus.unregisterService(CProgbenchApp::kProgId);
  m_watcher =
      new QDBusServiceWatcher(m_client, m_bus, QDBusServiceWatcher::WatchForUnregistration, this);
  connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    // Queued, because ReleaseObject deletes the watcher that is emitting this signal.
    QMetaObject::invokeMethod(this, &CProgbenchFactory::ReleaseObject, Qt::QueuedConnection);
  });
  // A client that left before the watch began would raise no signal, so its presence is checked
  // after the watch is set. Should both paths queue a release, the second finds no object and
  // returns.
  if (!m_bus.interface()->isServiceRegistered(m_client))
    QMetaObject::invokeMethod(this, &CProgbenchFactory::ReleaseObject, Qt::QueuedConnection);
  return QDBusObjectPath(kObjectPath);
}

// With no object, every caller is refused, the former client included.
void CProgbenchFactory::Release() {
  if (!m_object || message().service() != m_client) {
    sendErrorReply(QDBusError::AccessDenied, "Only the object's client releases it.");
    return;
  }
  ReleaseObject();
}

void CProgbenchFactory::ReleaseObject() {
  if (!m_object)
    return;
  delete m_watcher;
  m_watcher = nullptr;
  // The path is withdrawn before the object is destroyed; the destructor then closes its dialogs
  // and unlocks the application.
  m_bus.unregisterObject(kObjectPath);
  m_object.reset();
}
