// The about box (1200), the splash dialog with and without its logo (1201, 1205) and the
// copyright and trademark overlay (1203).
#include "uicommon/detail/templates.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "uicommon/detail/resources.h"
#include "uicommon/sys_color_dialog.h"

namespace uic {
namespace {

// Builds the widgets of the three dialog layouts and writes text into controls of any kind.
// BuildTemplate picks a builder by template id; the builder installs a layout on the dialog and
// parents its widgets there, so Qt deletes them with it, and each control is tagged through
// SetControlId. Wording fills a label from the resources at build time, while labels made without
// text stay empty until a caller sets them. Run a builder once per dialog, since a widget holds
// only one layout.
QLabel* Label(QWidget& dialog, int id, const QString& text = {}) {
  auto* label = new QLabel(text, &dialog);
  SetControlId(label, id);
  return label;
}

/// A static text of the template, whose words are the resources' under its id.
QLabel* Wording(QWidget& dialog, int id) {
  // The control id doubles as the string id, so both numberings must change together.
  QLabel* label = Label(dialog, id, UicText(id));
  label->setWordWrap(true);
  return label;
}

// The logo spans rows 0 to 3 at the left, the texts fill the middle and the button sits top right.
// Frame 3206 is left empty and without a layout.
void BuildAbout(QWidget& dialog) {
  dialog.setWindowTitle(UicText(kAboutTemplate));
  auto* grid = new QGridLayout(&dialog);
  QLabel* logo = Label(dialog, 3202);
  logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QLabel* title = Label(dialog, 3200);
  title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title->setWordWrap(true);
  auto* ok = new QPushButton(UicText(1), &dialog);
  SetControlId(ok, 1);
  ok->setDefault(true);
  // A host that is a plain QWidget fails the cast, and the click then does nothing. Passing the
  // dialog as context drops the connection when it is destroyed.
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] {
    if (auto* box = qobject_cast<QDialog*>(&dialog))
      box->accept();
  });
  QLabel* maker = Label(dialog, 3204);
  maker->setAlignment(Qt::AlignCenter);
  auto* info = new QPlainTextEdit(&dialog);
  SetControlId(info, 3201);
  info->setReadOnly(true);
  info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* frame = new QFrame(&dialog);
  SetControlId(frame, 3206);
  frame->setFrameShape(QFrame::StyledPanel);

  grid->addWidget(logo, 0, 0, 4, 1);
  grid->addWidget(title, 0, 1);
  grid->addWidget(ok, 0, 2, Qt::AlignTop);
  grid->addWidget(Label(dialog, 3203), 1, 1, 1, 2);
  grid->addWidget(Label(dialog, 3205), 2, 1);
  grid->addWidget(maker, 2, 2);
  grid->addWidget(Wording(dialog, 3231), 3, 1, 1, 2);
  // Not made by Wording because this label does not wrap: its lines break only where the text
  // does, so a long text widens the dialog.
  grid->addWidget(Label(dialog, 3230, UicText(3230)), 4, 1, 1, 2);
  grid->addWidget(info, 5, 1, 1, 2);
  grid->addWidget(frame, 6, 0, 1, 3);
  grid->setColumnStretch(1, 1);
}

// Without a logo, label 3212 still exists but is hidden, and a hidden widget takes no room in the
// grid.
void BuildSplash(QWidget& dialog, bool withLogo) {
  // Changing the flags of a window hides it, so this has to happen before the dialog is shown.
  dialog.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  auto* grid = new QGridLayout(&dialog);
  QLabel* logo = Label(dialog, 3212);
  logo->setVisible(withLogo);
  QLabel* maker = Label(dialog, 3215);
  maker->setAlignment(Qt::AlignCenter);
  auto* group = new QGroupBox(&dialog);
  SetControlId(group, 3210);
  group->setAlignment(Qt::AlignHCenter);
  auto* bar = new QProgressBar(group);
  SetControlId(bar, 3209);
  // CCorvaneSplashDlg::AddToProgressPosition clamps its total to this range, so a total of 100
  // fills the bar.
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  (new QVBoxLayout(group))->addWidget(bar);

  grid->addWidget(logo, 0, 0, 5, 1);
  grid->addWidget(Label(dialog, 3208), 0, 1, 1, 2);
  grid->addWidget(Label(dialog, 3213), 1, 1, 1, 2);
  grid->addWidget(Label(dialog, 3216), 2, 1);
  grid->addWidget(maker, 2, 2);
  grid->addWidget(Wording(dialog, 3234), 3, 1, 1, 2);
  grid->addWidget(group, 4, 1, 1, 2);
  grid->setColumnStretch(1, 1);
}

void BuildOverlay(QWidget& dialog) {
  // The smaller font is set on the dialog, and the three labels inherit it.
  QFont font = dialog.font();
  font.setPointSize(7);
  dialog.setFont(font);
  auto* column = new QVBoxLayout(&dialog);
  column->setContentsMargins(4, 2, 4, 2);
  column->addWidget(Label(dialog, 3218));
  column->addWidget(Wording(dialog, 3232));
  column->addWidget(Wording(dialog, 3233));
}

} // namespace

bool BuildTemplate(unsigned id, QWidget& dialog) {
  switch (id) {
  case kAboutTemplate:
    BuildAbout(dialog);
    return true;
  case kSplashTemplate:
  case kSplashNoLogoTemplate:
    // The comparison supplies withLogo: true for 1201, false for 1205.
    BuildSplash(dialog, id == kSplashTemplate);
    return true;
  case kOverlayTemplate:
    BuildOverlay(dialog);
    return true;
  default:
    return false;
  }
}

// The first matching class decides which property receives the text; QAbstractButton covers push
// buttons, check boxes and radio buttons alike. A null control fails every cast and is ignored. A
// combo box takes the text only when it is editable.
void SetControlText(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->setText(text);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
    plain->setPlainText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(control))
    group->setTitle(text);
  else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable())
    combo->setEditText(text);
  else if (control)
    control->setWindowTitle(text);
}

} // namespace uic
