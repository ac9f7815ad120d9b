// The start-up splash dialog with its progress bar, offered to the programs that link uicommon.
#pragma once
#include <memory>
#include <string>

#include "uicommon/api.h"
#include "uicommon/bitmap.h"
#include "uicommon/sys_color_dialog.h"

class UICOMMON_API CCorvaneSplashDlg : public CSysColorDialog {
  Q_OBJECT
public:
  /// The splash with the calling program's logo bitmap (template 1201).
  CCorvaneSplashDlg(unsigned logoBitmapId, const std::string& reserved, unsigned titlePointSize,
                    QWidget* parent = nullptr);
  /// The splash without a logo (template 1205).
  CCorvaneSplashDlg(const std::string& reserved, unsigned titlePointSize,
                    QWidget* parent = nullptr);
  ~CCorvaneSplashDlg() override;

  /// Builds the dialog modeless and shows it.
  bool Create(QWidget* parent = nullptr) override;
  /// Adds to the progress total, shows the total on the bar and answers the bar's previous
  /// position.
  unsigned AddToProgressPosition(int delta);
  void SetProgressFrameText(const std::string& caption);

protected:
  bool OnInitDialog() override;

private:
  CBitmapMasked m_makerBitmap;
  std::unique_ptr<CBitmap> m_logo; // template 1201 only
  bool m_stretchLogo = false;      // large fonts, template 1201 only
  int m_progressTotal = 0;
  unsigned m_logoBitmapId = 0;
  std::string m_reserved;
  unsigned m_titlePointSize = 0;
};
