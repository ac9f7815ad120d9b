// The calculator's automation server on D-Bus: the automation object with its properties and
// Execute, and the class factory that gives each client an object in a process of its own.
#pragma once
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "progbench/progbench_dlg.h"

class CProgbenchApp;
class CProgIDMgr;
class QDBusServiceWatcher;

/// The automation object: twelve properties on the program-ID model and Execute.
class CProgbenchDlgAutoProxy : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Progbench.Progbench")
  Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
  Q_PROPERTY(QString ProgramID READ GetProgramID WRITE SetProgramID)
  Q_PROPERTY(QString Manufacturer READ GetManufacturer)
  Q_PROPERTY(QString Class READ GetClass)
  Q_PROPERTY(QString Subclass READ GetSubclass)
  Q_PROPERTY(QString Transceiver READ GetTransceiver)
  Q_PROPERTY(QString Model READ GetModel)
  Q_PROPERTY(bool ChangeableInterface READ GetChangeableInterface WRITE SetChangeableInterface)
  Q_PROPERTY(int DataFileVersion READ GetDataFileVersion WRITE SetDataFileVersion)
  Q_PROPERTY(QString ChannelType READ GetChannelType)
  Q_PROPERTY(int SPIDHWND READ GetSPIDHWND)
  Q_PROPERTY(bool UseFTP READ GetUseFTP WRITE SetUseFTP)

public:
  /// Locks the application (when there is one) and makes the hidden calculator window.
  explicit CProgbenchDlgAutoProxy(CProgbenchApp* app);
  ~CProgbenchDlgAutoProxy() override;

  /// The hidden window the object owns; null while Execute runs its own.
  CProgbenchDlg* Dialog() const { return m_dialog; }

  bool GetVisible() const;
  void SetVisible(bool visible);
  QString GetProgramID() const;
  void SetProgramID(const QString& id);
  QString GetManufacturer() const;
  QString GetClass() const;
  QString GetSubclass() const;
  QString GetTransceiver() const;
  QString GetModel() const;
  bool GetChangeableInterface() const;
  void SetChangeableInterface(bool) {}
  int GetDataFileVersion() const;
  void SetDataFileVersion(int version);
  QString GetChannelType() const;
  int GetSPIDHWND() const { return m_windowHandle; }
  bool GetUseFTP() const { return GetChangeableInterface(); }
  void SetUseFTP(bool) {}

  /// Runs the calculator modally and tells `done` whether it ended with OK.
  void StartExecute(std::function<void(bool confirmed)> done);

public slots:
  /// Over the bus the reply waits for the dialog; called directly it runs the dialog and answers.
  Q_SCRIPTABLE bool Execute();

private:
  void CreateDialog();
  void DestroyDialog();
  /// A name as the properties give it: the "0x" number form when the data has no name for it.
  /// The name of a field of name-and-number pairs, as the properties give it.
  QString PairName(std::string (CProgIDMgr::*get)(std::string&), int width) const;
  static QString NameOrNumber(const std::string& name,
                              std::initializer_list<std::pair<std::string, int>> numbers);

  CProgbenchApp* m_app;
  CProgIDMgr* m_manager;
  QPointer<CProgbenchDlg> m_dialog;
  QPointer<CProgbenchDlg> m_modal;
  int m_windowHandle = 0;
};

/// The class factory. A process started for automation owns the bus name "Progbench.Progbench"
/// and offers the factory at "/". CreateInstance makes the process's one object at "/Progbench"
/// (interface "Progbench.Progbench") for the calling client, gives the bus name up so that the
/// next client starts a process of its own, and answers the object's path; the client goes on
/// at the reply's sender. A client that finds the object taken (error
/// "Progbench.Progbench.Error.InstanceTaken") asks again. The object ends when its client calls
/// Release or leaves the bus, and the process with it. Execute replies when its dialog closes,
/// so callers give that call no timeout.
class CProgbenchFactory : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Progbench.Progbench.ClassFactory")
public:
  CProgbenchFactory(CProgbenchApp& app, QDBusConnection bus);
  ~CProgbenchFactory() override;
  /// Offers the factory under the bus name; false when the name is taken.
  bool Register();
  CProgbenchDlgAutoProxy* Object() const { return m_object.get(); }

public slots:
  Q_SCRIPTABLE QDBusObjectPath CreateInstance();
  /// Ends the object; only its client may.
  Q_SCRIPTABLE void Release();

private:
  void ReleaseObject();

  CProgbenchApp& m_app;
  QDBusConnection m_bus;
  std::unique_ptr<CProgbenchDlgAutoProxy> m_object;
  QString m_client;
  QDBusServiceWatcher* m_watcher = nullptr;
};
