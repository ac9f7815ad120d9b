// The about box: the calling program's description, version and copyright, the maker's bitmap
// and legal overlay, a logo, and the installed products with the caller's text.
#pragma once
#include <memory>
#include <string>

#include "uicommon/about.h"
#include "uicommon/bitmap.h"
#include "uicommon/overlay_ctrl.h"
#include "uicommon/sys_color_dialog.h"

namespace uic {

/// The installed products that the mask selects, one line each (strings 35509 and 35510),
/// appended to `text`.
void AppendInstalledProducts(UicProduct mask, std::string& text);

/// The title without its "(TM)", "(tm)", "(R)" and "(r)" marks.
std::string RemoveTrademarks(std::string title);

} // namespace uic

class CCorvaneAboutDlg : public CSysColorDialog {
  Q_OBJECT
public:
  /// The box with the caller's logo, which stays the caller's.
  CCorvaneAboutDlg(QWidget* parent, CBitmap* callerLogo);
  /// The older box, with a logo read from a .bmp file by name.
  CCorvaneAboutDlg(QWidget* parent, const std::string& bitmapName);
  ~CCorvaneAboutDlg() override;

  void SetInfo(const std::string& modulePath, bool serverVersion, const std::string& additionalText,
               const std::string& reservedText, UicProduct productMask, unsigned titlePointSize);

protected:
  bool OnInitDialog() override;

private:
  void ShowLogo();
  std::string ServerVersionLine() const;

  CBitmapMasked m_makerBitmap;
  COverlayCtrl* m_overlay = nullptr; // a child of frame 3206
  CBitmap* m_logo = nullptr;
  std::unique_ptr<CBitmap> m_ownLogo;
  bool m_stretchLogo = false; // large fonts: the logo is drawn stretched into its control
  std::string m_bitmapName;
  std::string m_modulePath;
  unsigned m_bitmapId = 0;
  unsigned m_titlePointSize = 0;
  bool m_serverVersion = false;
  std::string m_additionalText;
  std::string m_reservedText;
  UicProduct m_productMask = 0;
  bool m_callerLogo = false;
};
