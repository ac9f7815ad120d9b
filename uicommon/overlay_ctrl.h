// A child dialog laid into a frame of another dialog.
#pragma once
#include "uicommon/sys_color_dialog.h"

class UICOMMON_API COverlayCtrl : public CSysColorDialog {
  Q_OBJECT
public:
  COverlayCtrl(unsigned templateId, QWidget* parent);
  ~COverlayCtrl() override;

  /// Builds the dialog from the kept template id as a child that fills the given window.
  bool Create(QWidget* parent) override;
};
