// The calculator's one window: lists of the program-ID data, number fields and the program-ID
// field, every change going through the program-ID model and showing in the ID at once.
#pragma once
#include <QComboBox>
#include <QPointer>

#include <string>

#include "progbench/spid_edit_ctrl.h"
#include "uicommon/sys_color_dialog.h"

class CProgIDMgr;
class CXMLPairCollection;
class QCheckBox;
class QPushButton;

class CProgbenchDlg : public CSysColorDialog {
  Q_OBJECT
public:
  /// A dialog on the published manager, if there is one.
  explicit CProgbenchDlg(QWidget* parent = nullptr);
  ~CProgbenchDlg() override;

  /// The automation object that owns this window; none for a modal run.
  void SetAutoProxy(QObject* proxy) { m_autoProxy = proxy; }
  QObject* AutoProxy() const { return m_autoProxy; }
  /// -1 while open, 1 after OK, 2 after Cancel.
  int ResultCode() const { return m_resultCode; }
  /// Shows the window in front, or hides it, for the automation object that owns it.
  void ShowByAutomation(bool visible);

  /// The system command that shows the about box.
  static constexpr int kAboutCommand = 16;

public slots:
  void accept() override;
  void reject() override;

protected:
  void CreateControls() override;
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  /// The values bound to the controls.
  struct Values {
    std::string manufacturerName, manufacturerNumber;
    std::string category, deviceClass, classNumber, subclassNumber;
    std::string usageName, usageNumber;
    std::string channelTypeName, channelTypeNumber;
    std::string model;
    bool development = true, changeable = false, byProfile = false;
    std::string programId;
  };
  /// Modes of the device-class list.
  enum ClassMode { kNoClasses, kAllClasses, kProfilesByName, kProfilesByNumber, kOneCategory };

  void InitControls();
  void InitDefaults();
  int SelectInList(QComboBox* list, const std::string& text, bool disable = false);
  void FillDeviceClasses(ClassMode mode, const std::string& category);
  std::string ClassEntry(const std::string& name, const std::string& number, ClassMode mode) const;
  void SplitClassNumber(const std::string& number);
  /// Synchronises a list of name-and-number pairs with its number field, from the list's
  /// choice or from the manager's field.
  void SyncPairList(bool fromList, int listId, int fieldId, CXMLPairCollection* pairs,
                    std::string& name, std::string& number,
                    std::string (CProgIDMgr::*get)(std::string&));
  void SyncManufacturer(bool fromList);
  void SyncDeviceClass(bool fromList);
  void SyncUsage(bool fromList);
  void SyncChannelType(bool fromList);
  void SyncModel();
  void SyncAllFromManager();
  void ShowManagersId();
  bool Compose(bool fromFields, bool refreshLists);
  bool Validate(int id, bool refreshLists);

  void OnOK();
  void OnCancel();
  void OnCategoryChange();
  void OnDeviceClassChange();
  void OnProfileClick();
  void OnAbout();
  void OnHelp();

  QComboBox* List(int id) const { return Item<QComboBox>(id); }
  CSPIDEditCtrl* Field(int id) const { return Item<CSPIDEditCtrl>(id); }
  QCheckBox* Check(int id) const;

  CProgIDMgr* m_manager;
  QPointer<QObject> m_autoProxy;
  Values m_v;
  std::string m_modeAll, m_modeByName, m_modeByNumber, m_modeNone;
  bool m_notCancelling = true;
  bool m_messagePending = false;
  int m_resultCode = -1;
};
