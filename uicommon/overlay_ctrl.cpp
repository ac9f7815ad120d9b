// The overlay: a borderless child dialog that fills a frame.
#include "uicommon/overlay_ctrl.h"

#include <QLayout>
#include <QVBoxLayout>

// Embeds a template dialog in another window as an ordinary child widget; Create, not the
// constructor, builds the controls and adds the dialog to the parent's layout.
COverlayCtrl::COverlayCtrl(unsigned templateId, QWidget* parent)
    : CSysColorDialog(templateId, parent) {}

COverlayCtrl::~COverlayCtrl() = default;

bool COverlayCtrl::Create(QWidget* parent) {
  if (!parent)
    return false;
  // Qt::Widget replaces the dialog's window type, so it no longer opens as a separate window.
  setParent(parent, Qt::Widget);
  Build();
  QLayout* layout = parent->layout();
  if (!layout) {
    layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(this);
  return true;
}
