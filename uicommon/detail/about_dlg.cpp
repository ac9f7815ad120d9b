// The about box and its three exported entries.
#include "uicommon/detail/about_dlg.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPlainTextEdit>

#include <exception>

#include "platform/installation.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "uicommon/detail/ini_file.h"
#include "uicommon/detail/resources.h"
#include "uicommon/detail/templates.h"
#include "uicommon/detail/version_text.h"
#include "uicommon/version_info.h"

namespace uic {
namespace {

/// Upgrade codes of the maker's products; bit i of a product mask selects entry i. Keep the
/// order: callers' masks depend on it.
const char* const kUpgradeCodes[] = {
    "{3B43704D-58A2-4EF1-BC3D-61ADAECB83C7}", // 0 network management tools
    "{7C5D5598-37BF-4C80-A1F8-54B8EE83E4F0}", // 1 plug-in kit
    "{C4D15F28-7633-4410-A002-4C32178F5CBE}", // 2 protocol analyser
    "{CB80A7A7-BE09-423D-ADE1-B044230161DA}", // 3 the device tool chain
    "{881440F7-5EAF-4C93-A90A-6DA8DED39220}", // 4 Brevik framework
    "{B36EC5C2-B159-40B0-8187-D5F72837483A}", // 5 Tarvo framework
    "{DA0237CA-2BBF-4E81-B84C-DCFBA1E660D7}", // 6 Dorv framework
    "{31709505-C82F-49A7-BC08-0739A13135D7}", // 7 host interface drivers
    "{74470A1A-E4A8-4582-A386-C453EE570FAB}", // 8 micro-server firmware
    "{D27216DE-BCF1-4655-BC52-662538F2D399}", // 9 device data updates
    "",
};

/// The product list's buffers: a name or version that does not fit is not read.
constexpr std::size_t kNameBuffer = 200;
constexpr std::size_t kVersionBuffer = 100;

/// The installed products: one section per upgrade code in the installation's manifest,
/// naming the first product installed under it.
std::string ManifestPath() {
  return plat::JoinPath(plat::NexoraRoot(), "Products.ini");
}

/// The object server's component, whose version the older box can show.
std::string ObjectServerComponent() {
  std::string file;
  plat::RegQueryString(plat::RegHive::LocalMachine, "SOFTWARE\\Nexora", "Object Server Component",
                       file, PATH_MAX);
  return file;
}

/// A text's bare line feeds as CR LF, the line end the box's texts are made of.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      out += '\r';
    out += text[i];
  }
  return out;
}

/// A text of CR LF lines as the edit control shows lines.
QString AsShownLines(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

void AppendInstalledProducts(UicProduct mask, std::string& text) {
  std::optional<std::vector<IniSection>> manifest = ReadIniFile(ManifestPath());
  if (!manifest)
    return;
  for (unsigned i = 0; *kUpgradeCodes[i]; ++i) {
    if (!(mask & 1u << i))
      continue;
    for (const IniSection& product : *manifest) {
      if (!plat::EqualsNoCase(product.name, kUpgradeCodes[i]))
        continue;
      std::optional<std::string> name = product.Value("InstalledProductName");
      if (!name || name->size() >= kNameBuffer)
        break;
      std::optional<std::string> version = product.Value("VersionString");
      if (version && version->size() < kVersionBuffer)
        text += plat::FormatDynamic(UicString(35509).c_str(), name->c_str(), version->c_str());
      else
        text += plat::FormatDynamic(UicString(35510).c_str(), name->c_str());
      break;
    }
  }
}

std::string RemoveTrademarks(std::string title) {
  for (const char* mark : {"(TM)", "(tm)", "(R)", "(r)"})
    for (std::size_t at; (at = title.find(mark)) != std::string::npos;)
      title.erase(at, std::string_view(mark).size());
  return title;
}

} // namespace uic

CCorvaneAboutDlg::CCorvaneAboutDlg(QWidget* parent, CBitmap* callerLogo)
    : CSysColorDialog(uic::kAboutTemplate, parent), m_logo(callerLogo),
      m_callerLogo(callerLogo != nullptr) {}

CCorvaneAboutDlg::CCorvaneAboutDlg(QWidget* parent, const std::string& bitmapName)
    : CSysColorDialog(uic::kAboutTemplate, parent), m_ownLogo(std::make_unique<CBitmap>()),
      m_bitmapName(bitmapName) {
  m_logo = m_ownLogo.get();
}

CCorvaneAboutDlg::~CCorvaneAboutDlg() = default;

void CCorvaneAboutDlg::SetInfo(const std::string& modulePath, bool serverVersion,
                               const std::string& additionalText, const std::string& reservedText,
                               UicProduct productMask, unsigned titlePointSize) {
  m_modulePath = modulePath;
  m_serverVersion = serverVersion;
  m_additionalText = additionalText;
  m_reservedText = reservedText;
  m_productMask = productMask;
  m_titlePointSize = titlePointSize;
  m_stretchLogo = GetLargeFontsFlag();
}

std::string CCorvaneAboutDlg::ServerVersionLine() const {
  std::string component = uic::ObjectServerComponent();
  std::string version = component.empty() ? std::string() : GetFileVersion(component);
  if (version.empty())
    return {};
  return plat::FormatDynamic(uic::UicString(35502).c_str(), version.c_str());
}

bool CCorvaneAboutDlg::OnInitDialog() {
  CSysColorDialog::OnInitDialog();
  if (m_makerBitmap.LoadBitmap(uic::kMakerBitmap, palette().color(QPalette::Button)))
    Item<QLabel>(3204)->setPixmap(QPixmap::fromImage(m_makerBitmap.Image()));

  unsigned long translation = 0;
  std::string title;
  if (!m_modulePath.empty()) {
    title = uic::GetFileDescription(m_modulePath, translation);
  } else {
    m_modulePath = uic::GetModulePath();
    title = plat::LoadString(57344);
  }
  SetDlgItemText(3200, QString::fromStdString(title));
  setWindowTitle(uic::UicText(uic::kAboutTemplate) + ' ' +
                 QString::fromStdString(uic::RemoveTrademarks(title)));
  QFont titleFont(QStringLiteral("Arial"));
  if (m_titlePointSize > 0)
    titleFont.setPointSize(static_cast<int>(m_titlePointSize));
  GetDlgItem(3200)->setFont(titleFont);

  std::string products;
  uic::AppendInstalledProducts(m_productMask, products);
  std::string info = (m_serverVersion ? ServerVersionLine() : std::string()) + products +
                     uic::WithCrLf(m_additionalText);
  SetDlgItemText(3201, uic::AsShownLines(info));

  std::string version = GetFileVersion(m_modulePath, translation);
  SetDlgItemText(3203, QString::fromStdString(
                           plat::FormatDynamic(uic::UicString(35500).c_str(), version.c_str())));
  QString copyright = QString::fromStdString(uic::GetFileCopyright(m_modulePath, translation));
  SetDlgItemText(3205, copyright);

  m_overlay = new COverlayCtrl(uic::kOverlayTemplate, this);
  m_overlay->Create(GetDlgItem(3206));
  m_overlay->SetDlgItemText(3218, copyright);
  m_overlay->setEnabled(true);
  m_overlay->show();

  ShowLogo();
  return true;
}

void CCorvaneAboutDlg::ShowLogo() {
  auto* control = Item<QLabel>(3202);
  if (m_stretchLogo && m_logo) {
    // Large fonts: the logo fills its control instead of keeping its own size. A name is a
    // .bmp file here as well, so that the older box shows its logo at any font size.
    if (!m_callerLogo) {
      QImage image;
      QList<QRgb> palette;
      if (!m_bitmapName.empty() && LoadBitmapFile(m_bitmapName.c_str(), image, palette))
        m_logo->Attach(image);
      else if (m_bitmapName.empty() && m_bitmapId != 0)
        m_logo->LoadBitmap(m_bitmapId);
    }
    control->setScaledContents(true);
    control->setPixmap(QPixmap::fromImage(m_logo->Image()));
    return;
  }
  if (m_bitmapId == 0 && m_bitmapName.empty() && !(m_callerLogo && m_logo))
    return;
  if (!m_bitmapName.empty()) {
    QImage image;
    QList<QRgb> palette;
    if (!LoadBitmapFile(m_bitmapName.c_str(), image, palette)) {
      plat::MessageBox(plat::FormatDynamic(uic::UicString(35506).c_str(), m_bitmapName.c_str()),
                       windowTitle().toStdString(), plat::MB_OK | plat::MB_ICONWARNING);
      return;
    }
    m_logo->Attach(image);
  } else if (!m_callerLogo) {
    m_logo->LoadBitmap(m_bitmapId);
  }
  control->setPixmap(QPixmap::fromImage(m_logo->Image()));
}

namespace {

std::string Text(const char* text) {
  return text ? text : "";
}

/// Runs a box in uicommon's resources; nothing that goes wrong in it reaches the caller.
template <class Run> int RunBox(Run run) {
  plat::ModuleScope scope(UicResources());
  try {
    return run();
  } catch (const std::exception& e) {
    plat::MessageBox(e.what(), "", plat::MB_OK | plat::MB_ICONERROR);
  } catch (...) {
  }
  return 0;
}

} // namespace

extern "C" {

void CorvaneAboutDialogEx(const char* modulePath, CBitmap* logo, const char* additionalText,
                          const char* reservedText, UicProduct productMask, unsigned titlePointSize,
                          QWidget* parent) {
  RunBox([&] {
    CCorvaneAboutDlg box(parent, logo);
    box.SetInfo(Text(modulePath), false, Text(additionalText), Text(reservedText), productMask,
                titlePointSize);
    return box.DoModal();
  });
}

int CorvaneAboutDialogEx2(const char* modulePath, const char* bitmapFile,
                          const char* additionalText, const char* reservedText,
                          UicProduct productMask, unsigned titlePointSize, QWidget* parent) {
  CBitmapHelper logo;
  logo.LoadFromFile(bitmapFile);
  return RunBox([&] {
    CCorvaneAboutDlg box(parent, &logo);
    box.SetInfo(Text(modulePath), false, Text(additionalText), Text(reservedText), productMask,
                titlePointSize);
    return box.DoModal();
  });
}

int CorvaneAboutDialog(const char* modulePath, const char* bitmapName, int serverVersion,
                       const char* additionalText, const char* reservedText,
                       unsigned titlePointSize, QWidget* parent) {
  return RunBox([&] {
    CCorvaneAboutDlg box(parent, Text(bitmapName));
    box.SetInfo(Text(modulePath), serverVersion != 0, Text(additionalText), Text(reservedText), 0,
                titlePointSize);
    return box.DoModal();
  });
}
}
