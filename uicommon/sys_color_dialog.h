// Dialog and property-page bases for the programs that link uicommon: a dialog is built from its
// template id, initialised once, and reaches its controls by their ids.
#pragma once
#include <QDialog>
#include <QWidget>

#include <string>

#include "uicommon/api.h"

/// The object name that makes a control reachable by its template id ("ctl1012").
UICOMMON_API QString ControlName(int id);
/// Gives a widget its control id.
UICOMMON_API void SetControlId(QWidget* control, int id);

class UICOMMON_API CSysColorDialog : public QDialog {
  Q_OBJECT
public:
  Q_INVOKABLE CSysColorDialog();
  CSysColorDialog(unsigned templateId, QWidget* parent);
  CSysColorDialog(const char* templateName, QWidget* parent);
  ~CSysColorDialog() override;

  unsigned TemplateId() const { return m_templateId; }
  const std::string& TemplateName() const { return m_templateName; }

  /// Builds the dialog, runs it modally and answers the code it was ended with.
  int DoModal();
  /// Builds the dialog and shows it modally without waiting: finished() tells the end.
  void OpenModal();
  /// Builds the dialog as a modeless window of the parent's, without showing it.
  virtual bool Create(QWidget* parent = nullptr);
  /// The control with this id, or null.
  QWidget* GetDlgItem(int id) const;
  template <class T> T* Item(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }
  void SetDlgItemText(int id, const QString& text);
  /// Reads the controls into the bound values (true) or shows the values in them (false).
  bool UpdateData(bool saveAndValidate = true);

protected:
  /// Runs once, after the controls exist and before the dialog shows; true lets the dialog
  /// place the focus.
  virtual bool OnInitDialog();
  /// Binds values to controls; the base binds nothing.
  virtual void DoDataExchange(bool saveAndValidate);
  /// Lays out the template's controls: uicommon's own templates by their ids.
  virtual void CreateControls();
  /// Creates the controls and initialises the dialog, the first time only.
  void Build();

private:
  unsigned m_templateId = 0;
  std::string m_templateName;
  bool m_built = false;
};

/// A page of a property sheet built from its template, with its caption from a string id.
class UICOMMON_API CSysColorPropertyPage : public QWidget {
  Q_OBJECT
public:
  Q_INVOKABLE CSysColorPropertyPage();
  CSysColorPropertyPage(unsigned templateId, unsigned captionId);
  CSysColorPropertyPage(const char* templateName, unsigned captionId);
  ~CSysColorPropertyPage() override;

  unsigned TemplateId() const { return m_templateId; }
  const std::string& TemplateName() const { return m_templateName; }

protected:
  /// Binds values to controls; the base binds nothing.
  virtual void DoDataExchange(bool saveAndValidate);

private:
  void SetCaption(unsigned captionId);

  unsigned m_templateId = 0;
  std::string m_templateName;
};
