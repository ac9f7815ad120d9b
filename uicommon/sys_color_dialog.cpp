// The dialog and property-page bases.
#include "uicommon/sys_color_dialog.h"

#include "platform/module.h"
#include "uicommon/detail/templates.h"

QString ControlName(int id) {
  return QStringLiteral("ctl%1").arg(id);
}

void SetControlId(QWidget* control, int id) {
  control->setObjectName(ControlName(id));
}

CSysColorDialog::CSysColorDialog() = default;

// The constructor stores the id and leaves the controls to Build, because CreateControls and
// OnInitDialog are virtual and a derived override is not reachable from a base constructor.
CSysColorDialog::CSysColorDialog(unsigned templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId) {}

// A null name is stored as an empty string, since constructing a std::string from null is
// undefined.
CSysColorDialog::CSysColorDialog(const char* templateName, QWidget* parent)
    : QDialog(parent), m_templateName(templateName ? templateName : "") {}

CSysColorDialog::~CSysColorDialog() = default;

void CSysColorDialog::Build() {
  if (m_built)
    return;
  // Set before the two virtual calls, so an override that reaches Build again returns at once
  // instead of creating the controls twice.
  m_built = true;
  CreateControls();
  OnInitDialog();
}

int CSysColorDialog::DoModal() {
  Build();
  return exec();
}

void CSysColorDialog::OpenModal() {
  Build();
  // Window modality blocks the parent's window, so without a parent the whole application is
  // blocked instead. It is set before show() because Qt does not apply a change of modality to a
  // window already showing.
  setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
  show();
}

bool CSysColorDialog::Create(QWidget* parent) {
  // setParent without flags would clear the window flags and embed the dialog in the parent as a
  // plain child widget. A null parent keeps the one given at construction.
  if (parent)
    setParent(parent, windowFlags());
  Build();
  return true;
}

QWidget* CSysColorDialog::GetDlgItem(int id) const {
  return findChild<QWidget*>(ControlName(id));
}

void CSysColorDialog::SetDlgItemText(int id, const QString& text) {
  if (QWidget* control = GetDlgItem(id))
    uic::SetControlText(control, text);
}

bool CSysColorDialog::UpdateData(bool saveAndValidate) {
  DoDataExchange(saveAndValidate);
  return true;
}

// An override that does not call this base version has to call UpdateData(false) itself, or the
// controls start without the bound values.
bool CSysColorDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CSysColorDialog::DoDataExchange(bool) {}

void CSysColorDialog::CreateControls() {
  uic::BuildTemplate(m_templateId, *this);
}

CSysColorPropertyPage::CSysColorPropertyPage() = default;

CSysColorPropertyPage::CSysColorPropertyPage(unsigned templateId, unsigned captionId)
    : m_templateId(templateId) {
  SetCaption(captionId);
}

CSysColorPropertyPage::CSysColorPropertyPage(const char* templateName, unsigned captionId)
    : m_templateName(templateName ? templateName : "") {
  SetCaption(captionId);
}

CSysColorPropertyPage::~CSysColorPropertyPage() = default;

void CSysColorPropertyPage::DoDataExchange(bool) {}

void CSysColorPropertyPage::SetCaption(unsigned captionId) {
  // The caption comes from the resources of the module that makes the page.
  if (captionId != 0)
    setWindowTitle(QString::fromStdString(plat::LoadString(captionId)));
}
