// The splash dialog. It runs in the calling program's module: the title, the version and the
// logo are the program's, while the maker's bitmap and the template's texts are uicommon's.
#include "uicommon/splash_dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>

#include "platform/module.h"
#include "platform/strings.h"
#include "uicommon/detail/resources.h"
#include "uicommon/detail/templates.h"
#include "uicommon/detail/version_text.h"
#include "uicommon/version_info.h"

CCorvaneSplashDlg::CCorvaneSplashDlg(unsigned logoBitmapId, const std::string& reserved,
                                     unsigned titlePointSize, QWidget* parent)
    : CSysColorDialog(uic::kSplashTemplate, parent), m_logo(std::make_unique<CBitmap>()),
      m_stretchLogo(GetLargeFontsFlag()), m_logoBitmapId(logoBitmapId), m_reserved(reserved),
      m_titlePointSize(titlePointSize) {}

CCorvaneSplashDlg::CCorvaneSplashDlg(const std::string& reserved, unsigned titlePointSize,
                                     QWidget* parent)
    : CSysColorDialog(uic::kSplashNoLogoTemplate, parent), m_reserved(reserved),
      m_titlePointSize(titlePointSize) {}

CCorvaneSplashDlg::~CCorvaneSplashDlg() = default;

bool CCorvaneSplashDlg::Create(QWidget* parent) {
  CSysColorDialog::Create(parent);
  show();
  return true;
}

bool CCorvaneSplashDlg::OnInitDialog() {
  CSysColorDialog::OnInitDialog();
  {
    plat::ModuleScope uicommon(UicResources());
    if (m_makerBitmap.LoadBitmap(uic::kMakerBitmap, palette().color(QPalette::Button)))
      Item<QLabel>(3215)->setPixmap(QPixmap::fromImage(m_makerBitmap.Image()));
  }
  SetDlgItemText(3208, QString::fromStdString(plat::LoadString(57344)));
  QFont titleFont(QStringLiteral("Arial"));
  if (m_titlePointSize > 0)
    titleFont.setPointSize(static_cast<int>(m_titlePointSize));
  GetDlgItem(3208)->setFont(titleFont);
  std::string path = uic::GetModulePath();
  SetDlgItemText(3213, QString::fromStdString(plat::FormatDynamic(uic::UicString(35500).c_str(),
                                                                  GetFileVersion(path).c_str())));
  unsigned long translation = 0;
  SetDlgItemText(3216, QString::fromStdString(uic::GetFileCopyright(path, translation)));

  if (m_logo && m_logoBitmapId != 0 && m_logo->LoadBitmap(m_logoBitmapId)) {
    auto* logo = Item<QLabel>(3212);
    // Large fonts: the logo is stretched over its control.
    logo->setScaledContents(m_stretchLogo);
    logo->setPixmap(QPixmap::fromImage(m_logo->Image()));
  }
  return true;
}

unsigned CCorvaneSplashDlg::AddToProgressPosition(int delta) {
  auto* bar = Item<QProgressBar>(3209);
  if (!bar)
    return 0;
  const int previous = bar->value();
  m_progressTotal += delta;
  // The bar shows a total beyond its range at the range's end, as a progress control does.
  bar->setValue(std::clamp(m_progressTotal, bar->minimum(), bar->maximum()));
  return static_cast<unsigned>(std::max(previous, 0));
}

void CCorvaneSplashDlg::SetProgressFrameText(const std::string& caption) {
  SetDlgItemText(3210, QString::fromStdString(caption));
}
