// The calculator dialog: its template, the lists and their synchronisers, composing and
// validating.
#include "progbench/progbench_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include <cstdlib>

#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/strings.h"
#include "progbench/progbench_app.h"
#include "progbench/progid_mgr.h"
#include "uicommon/about.h"
#include "uicommon/bitmap.h"
#include "uicommon/html_help.h"

namespace {

// Template 102.
const char kCaption[] = "Veritag Standard Program ID Calculator";
// Each widget gets its number through SetControlId and is found again by it in the lookups, the
// data exchange and the validation, so no two controls may share one.
constexpr int kManufacturerList = 1001, kManufacturerField = 1002, kModelField = 1003,
              kChangeableCheck = 1004, kClassList = 1005, kClassField = 1006, kUsageList = 1007,
              kUsageField = 1008, kChannelList = 1009, kChannelField = 1010,
              kDevelopmentCheck = 1011, kProgramIdField = 1012, kSubclassField = 1013,
              kLayoutStatic = 1014, kProfileCheck = 1015, kCategoryList = 1016;
constexpr int kOk = 1, kCancel = 2;
constexpr unsigned kLogoBitmap = 129;

/// The template's lists, in their rows, with the label and the number field(s) beside each.
struct ListRow {
  const char* label;
  int list;
  // True for the category alone, whose text may therefore be something the list does not hold.
  bool editable;
  // 0 when no field stands beside the list, which then spans two grid columns.
  int field;
  int secondField; // the subclass beside the class, after a "."
};
const ListRow kListRows[] = {
    {"&Manufacturer (M:MM:MM) :", kManufacturerList, false, kManufacturerField, 0},
    {"C&ategory:", kCategoryList, true, 0, 0},
    {"&Device class (CC:CC) :", kClassList, false, kClassField, kSubclassField},
    {"&Usage (UU) :", kUsageList, false, kUsageField, 0},
    {"&Channel type (TT) :", kChannelList, false, kChannelField, 0},
};
/// The check boxes, in their order down the dialog.
struct CheckRow {
  int id;
  const char* text;
};
const CheckRow kCheckRows[] = {
    {kDevelopmentCheck, "&Standard development program ID"},
    {kChangeableCheck, "&Has changeable interface"},
    {kProfileCheck, "Usa&ge field values defined by functional profile"},
};
/// The number fields that a change or a loss of focus validates.
const int kNumberFields[] = {kManufacturerField, kModelField,   kClassField,
                             kUsageField,        kChannelField, kSubclassField};

/// The colons of "FM:MM:MM:CC:CC:UU:TT:NN", which the caret steps over.
const int kColonPositions[] = {2, 5, 8, 11, 14, 17, 20};

std::string Text(unsigned id) {
  return nxThisModule().LoadString(id);
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The entry meaning that the user types the number. Whether it is selected decides if the number
// field beside a list is enabled.
bool IsEnterNumber(const std::string& name) {
  return plat::EqualsNoCase(name, CProgIDMgr::EnterNumberText());
}

// A number with a blank counts as incomplete: the synchronisers do not copy it into their fields,
// and Compose keeps OK disabled while the program ID has one.
bool HasBlank(const std::string& text) {
  return text.find(' ') != std::string::npos;
}

/// Inserts into a list in the order of its texts, compared without regard to case; a list that
/// had no selection keeps none.
void AddSorted(QComboBox* list, const QString& text) {
  // An equal text is passed over, so a duplicate lands after the one already there.
  int at = 0;
  while (at < list->count() && list->itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
    ++at;
  // Qt selects the first item put into an empty box by itself; that selection is taken back below.
  const bool none = list->currentIndex() < 0;
  list->insertItem(at, text);
  if (none)
    list->setCurrentIndex(-1);
}

/// The first item after `start` (wrapping round to it) whose text begins with `text`, ignoring
/// case; -1 when none does or the text is empty.
int FindPrefix(const QComboBox* list, int start, const QString& text) {
  const int count = list->count();
  if (text.isEmpty() || count == 0)
    return -1;
  // The start item is looked at last. With five items, a start of 0 tries 1, 2, 3, 4, 0, while a
  // start of 4 tries them from the top: 0, 1, 2, 3, 4.
  for (int i = 1; i <= count; ++i) {
    int at = (start + i) % count;
    if (list->itemText(at).startsWith(text, Qt::CaseInsensitive))
      return at;
  }
  return -1;
}

/// The text in the last parentheses of an entry.
std::string InLastParentheses(const std::string& entry) {
  // Searching from the end lets a name carry parentheses of its own: "Fan (big) (80.01)" yields
  // "80.01". Without a closing one the rest of the entry is taken.
  std::size_t open = entry.rfind('(');
  if (open == std::string::npos)
    return "";
  std::size_t close = entry.find(')', open);
  return entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

} // namespace

// The manager is looked up once, here, and may be null. The dialog then still opens, but its lists
// stay unfilled and Compose has nothing to set.
CProgbenchDlg::CProgbenchDlg(QWidget* parent)
    : CSysColorDialog(102u, parent), m_manager(PublishedManager()) {}

CProgbenchDlg::~CProgbenchDlg() = default;

QCheckBox* CProgbenchDlg::Check(int id) const {
  return Item<QCheckBox>(id);
}

// Builds the widgets row by row from the tables above and wires them up. Values come later, in
// InitControls, which needs all the controls to exist because the data exchange goes through the
// whole set.
void CProgbenchDlg::CreateControls() {
  setWindowTitle(kCaption);
  setWindowIcon(QIcon(QStringLiteral(":/progbench/icons/128.png")));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Makes a number field that starts disabled; the synchronisers enable it when its list stands on
  // the enter-number entry. The event filter lets the dialog see the field lose focus.
  auto newField = [this](int id) {
    auto* field = new CSPIDEditCtrl(this);
    SetControlId(field, id);
    field->setEnabled(false);
    field->installEventFilter(this);
    connect(field, &CSPIDEditCtrl::Change, this, [this, id] {
      // Validated once the change is through, as a posted message would be.
      QMetaObject::invokeMethod(
          this, [this, id] { Validate(id, true); }, Qt::QueuedConnection);
    });
    return field;
  };
  for (const ListRow& r : kListRows) {
    auto* list = new QComboBox(this);
    SetControlId(list, r.list);
    list->setEditable(r.editable);
    // Keeps a category typed by the user from being added to the list as an entry.
    list->setInsertPolicy(QComboBox::NoInsert);
    auto* label = new QLabel(QString::fromUtf8(r.label), this);
    label->setBuddy(list);
    grid->addWidget(label, row, 0);
    grid->addWidget(list, row, 1, 1, r.field ? 1 : 2);
    if (r.field) {
      auto* fields = new QHBoxLayout;
      fields->addWidget(newField(r.field));
      if (r.secondField) {
        fields->addWidget(new QLabel(QStringLiteral("."), this));
        fields->addWidget(newField(r.secondField));
      }
      grid->addLayout(fields, row, 2);
    }
    ++row;
  }
  // The activated signal comes from a choice by the user, not from setCurrentIndex, so
  // SelectInList can move a list without starting these handlers again. First the number is taken
  // from the list, then the whole ID is composed from the fields; the lists need no refresh
  // because the choice came from one of them.
  connect(List(kManufacturerList), &QComboBox::activated, this, [this] {
    SyncManufacturer(true);
    Validate(kManufacturerField, false);
  });
  connect(List(kClassList), &QComboBox::activated, this, [this] { OnDeviceClassChange(); });
  connect(List(kUsageList), &QComboBox::activated, this, [this] {
    SyncUsage(true);
    Validate(kUsageField, false);
  });
  connect(List(kChannelList), &QComboBox::activated, this, [this] {
    SyncChannelType(true);
    Validate(kChannelField, false);
  });
  connect(List(kCategoryList), &QComboBox::activated, this, [this] { OnCategoryChange(); });

  auto* model = new QHBoxLayout;
  model->addWidget(new QLabel(QStringLiteral("x"), this));
  CSPIDEditCtrl* modelField = newField(kModelField);
  // No list decides about the model number, so its field is open from the start.
  modelField->setEnabled(true);
  model->addWidget(modelField);
  model->addStretch();
  auto* modelLabel = new QLabel(QString::fromUtf8("Model &number (NN) :"), this);
  modelLabel->setBuddy(modelField);
  grid->addWidget(modelLabel, row, 0);
  grid->addLayout(model, row++, 1, 1, 2);

  for (const CheckRow& c : kCheckRows) {
    auto* check = new QCheckBox(QString::fromUtf8(c.text), this);
    SetControlId(check, c.id);
    grid->addWidget(check, row++, 0, 1, 3);
  }
  Check(kDevelopmentCheck)->setChecked(true);
  // The clicked signal is not raised by setChecked, so the data exchange can set the boxes without
  // validating.
  connect(Check(kChangeableCheck), &QCheckBox::clicked, this,
          [this] { Validate(kChangeableCheck, false); });
  connect(Check(kDevelopmentCheck), &QCheckBox::clicked, this,
          [this] { Validate(kDevelopmentCheck, false); });
  connect(Check(kProfileCheck), &QCheckBox::clicked, this, [this] { OnProfileClick(); });

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto* layout = new QLabel(QStringLiteral("FM:MM:MM:CC:CC:UU:TT:NN"), this);
  SetControlId(layout, kLayoutStatic);
  layout->setFont(fixed);
  grid->addWidget(layout, row++, 1, 1, 2);
  auto* programId = new CSPIDEditCtrl(this);
  SetControlId(programId, kProgramIdField);
  programId->setFont(fixed);
  // Works the other way from the number fields: the typed ID is taken apart into the manager, at
  // once and without a range message. This field has no event filter and is not validated when it
  // loses focus.
  connect(programId, &CSPIDEditCtrl::Change, this, [this] { Compose(false, true); });
  auto* programIdLabel = new QLabel(QString::fromUtf8("&Program ID:"), this);
  programIdLabel->setBuddy(programId);
  grid->addWidget(programIdLabel, row, 0);
  grid->addWidget(programId, row++, 1, 1, 2);

  auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
  SetControlId(ok, kOk);
  ok->setDefault(true);
  // Compose enables it once the program ID shown has no blank left.
  ok->setEnabled(false);
  connect(ok, &QPushButton::clicked, this, &CProgbenchDlg::accept);
  auto* cancel = new QPushButton(QString::fromUtf8("Cancel"), this);
  SetControlId(cancel, kCancel);
  // Pressing Cancel takes no focus, so the field being left is not validated on the way out.
  cancel->setFocusPolicy(Qt::TabFocus);
  // Lets eventFilter notice the mouse press itself, so a validation still queued from the last
  // keystroke is dropped too.
  cancel->installEventFilter(this);
  connect(cancel, &QPushButton::clicked, this, &CProgbenchDlg::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, row, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  // The window manager's menu cannot be extended, so the about command is the dialog's own.
  if (!Text(101).empty()) {
    auto* about = new QAction(Q(Text(101)), this);
    about->setObjectName(QStringLiteral("cmd%1").arg(kAboutCommand));
    connect(about, &QAction::triggered, this, &CProgbenchDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &CProgbenchDlg::OnHelp);
}

bool CProgbenchDlg::OnInitDialog() {
  // The mode texts must be loaded before InitControls, which puts them into the category list;
  // OnCategoryChange and SyncDeviceClass later compare the selection with them.
  m_modeAll = Text(110);
  m_modeByName = Text(111);
  m_modeByNumber = Text(112);
  m_modeNone = Text(113);
  InitControls();
  return true;
}

// Moves the whole of m_v at once: with save the controls are read into it, without save it is
// shown in the controls. Anyone changing one member must therefore have the others up to date
// first, or the next exchange overwrites them with older values.
void CProgbenchDlg::DoDataExchange(bool save) {
  struct ListValue {
    int id;
    std::string* value;
  } lists[] = {{kManufacturerList, &m_v.manufacturerName},
               {kCategoryList, &m_v.category},
               {kClassList, &m_v.deviceClass},
               {kUsageList, &m_v.usageName},
               {kChannelList, &m_v.channelTypeName}};
  struct FieldValue {
    int id;
    std::string* value;
  } fields[] = {{kManufacturerField, &m_v.manufacturerNumber},
                {kClassField, &m_v.classNumber},
                {kSubclassField, &m_v.subclassNumber},
                {kUsageField, &m_v.usageNumber},
                {kChannelField, &m_v.channelTypeNumber},
                {kModelField, &m_v.model},
                {kProgramIdField, &m_v.programId}};
  struct CheckValue {
    int id;
    bool* value;
  } checks[] = {{kDevelopmentCheck, &m_v.development},
                {kChangeableCheck, &m_v.changeable},
                {kProfileCheck, &m_v.byProfile}};
  if (save) {
    for (const ListValue& l : lists)
      *l.value = List(l.id)->currentText().toStdString();
    for (const FieldValue& f : fields)
      *f.value = Field(f.id)->text().toStdString();
    for (const CheckValue& c : checks)
      *c.value = Check(c.id)->isChecked();
    return;
  }
  // Showing values is the dialog's own doing, not the user's: it raises no change.
  for (const ListValue& l : lists) {
    QComboBox* list = List(l.id);
    // Starting from the last item makes the search begin at the top. A text not found is shown as
    // typed in the editable list; in the others an empty text clears the selection and any other
    // leaves it as it was.
    int found = FindPrefix(list, list->count() - 1, Q(*l.value));
    if (found >= 0)
      list->setCurrentIndex(found);
    else if (list->isEditable())
      list->setEditText(Q(*l.value));
    else if (l.value->empty())
      list->setCurrentIndex(-1);
  }
  // A field already showing the value is left alone, because setText would drop the selection and
  // move the caret while the user is typing.
  for (const FieldValue& f : fields)
    if (Field(f.id)->text() != Q(*f.value))
      Field(f.id)->setText(Q(*f.value));
  for (const CheckValue& c : checks)
    Check(c.id)->setChecked(*c.value);
}

// Configures the fields, fills the lists and shows either the defaults or the ID the manager
// already holds.
void CProgbenchDlg::InitControls() {
  if (!m_manager)
    return;
  try {
    Field(kClassField)->Configure(3, false, "", nullptr, 0);
    Field(kSubclassField)->Configure(3, false, "", nullptr, 0);
    Field(kChannelField)->Configure(3, false, "", nullptr, 0);
    Field(kUsageField)->Configure(3, false, "", nullptr, 0);
    Field(kManufacturerField)->Configure(7, false, "", nullptr, 0);
    // The last argument is the number of entries in kColonPositions, so the two have to change
    // together.
    Field(kProgramIdField)->Configure(CProgIDMgr::kLength, true, ":", kColonPositions, 7);
    Field(kModelField)->Configure(2, true, "", nullptr, 0);

    // A missing collection leaves just the enter-number entry. That entry is sorted in among the
    // names, so its index is not fixed and it has to be looked up by its text.
    auto fillPairs = [](QComboBox* list, CXMLPairCollection* pairs) {
      for (int i = 0; pairs && i < pairs->Count(); ++i)
        AddSorted(list, Q((*pairs)[i]->oName));
      AddSorted(list, Q(CProgIDMgr::EnterNumberText()));
      list->setCurrentIndex(0);
    };
    fillPairs(List(kManufacturerList), m_manager->Manufacturers());
    QComboBox* categories = List(kCategoryList);
    CGVDeviceClasses2* classes = m_manager->DeviceClasses();
    for (int i = 0; classes && i < classes->Count(); ++i) {
      QString category = Q((*classes)[i]->oCategory);
      // Several classes share a category. The exact, case-sensitive search adds each spelling
      // once.
      if (categories->findText(category, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
        AddSorted(categories, category);
    }
    // Each text goes in at the top and pushes the earlier ones down, so the list ends up reading
    // all, by name, by number, none, followed by the sorted categories.
    for (const std::string* mode : {&m_modeNone, &m_modeByNumber, &m_modeByName, &m_modeAll})
      categories->insertItem(0, Q(*mode));
    categories->setCurrentIndex(-1);
    List(kClassList)->setCurrentIndex(0);
    fillPairs(List(kUsageList), m_manager->Usages());
    fillPairs(List(kChannelList), m_manager->ChannelTypes());
  } catch (const std::exception&) {
    return; // the lists stay as far as they were filled, and nothing is synchronised
  }

  m_v.programId = m_manager->GetProgramID();
  // This value is taken to mean that nobody has set an ID yet, so the defaults are proposed. Any
  // other ID is shown as it stands.
  if (m_v.programId == "90:00:00:00:00:00:00:00") {
    InitDefaults();
    // A registered number that the data does not list stays what the user registered.
    std::string registered = m_v.manufacturerNumber;
    // Reading from the list empties the number when the entry has no pair in the data, which is
    // why a copy was taken before.
    SyncManufacturer(true);
    if (IsEnterNumber(m_v.manufacturerName)) {
      m_v.manufacturerNumber = registered;
      UpdateData(false);
    }
    SyncDeviceClass(true);
    SyncUsage(true);
    SyncChannelType(true);
    SyncModel();
    // The lists have just supplied the numbers, so they are not refreshed from them.
    Compose(true, false);
  } else {
    ShowManagersId();
  }
  UpdateData(false);
}

// Callers have checked that there is a manager. The program ID must be in m_v before the parts are
// synchronised, because each synchroniser shows the whole of m_v, this field included.
void CProgbenchDlg::ShowManagersId() {
  m_v.programId = m_manager->GetProgramID();
  // The first character carries the format: 9 is a development ID, and whatever else stands there
  // is shown as 8. An ID of "30:00:..." therefore appears as "80:00:...".
  m_v.development = m_v.programId[0] == '9';
  if (!m_v.development)
    m_v.programId[0] = '8';
  SyncAllFromManager();
}

// Brings the lists, number fields and check boxes in line with the manager's ID. The program ID
// field is not computed here; it shows what the caller left in m_v.
void CProgbenchDlg::SyncAllFromManager() {
  SyncManufacturer(false);
  SyncDeviceClass(false);
  SyncUsage(false);
  SyncChannelType(false);
  SyncModel();
}

// Proposes the registered manufacturer and the class, usage, channel type and model from the
// string table. Called from InitControls after the manager has been checked.
void CProgbenchDlg::InitDefaults() {
  m_v.manufacturerNumber = plat::Trim(CProgIDMgr::GetRegisteredManufacturerID(), " ");
  CXMLPairCollection* manufacturers = m_manager->Manufacturers();
  CXMLPair* registered =
      manufacturers ? manufacturers->FindByNumber(m_v.manufacturerNumber.c_str()) : nullptr;
  SelectInList(List(kManufacturerList),
               registered ? std::string(registered->oName) : CProgIDMgr::EnterNumberText());
  // Read back from the list rather than taken from the pair, since SelectInList may have settled
  // on another entry.
  m_v.manufacturerName = List(kManufacturerList)->currentText().toStdString();

  std::string classes = Text(104);
  // A text such as "1E.01" gives class 1E and subclass 01; without a dot the whole text is the
  // class and the subclass stays empty.
  std::size_t dot = classes.find('.');
  m_v.classNumber = classes.substr(0, dot);
  m_v.subclassNumber = dot == std::string::npos ? "" : classes.substr(dot + 1);
  if (CGVDeviceClasses2* all = m_manager->DeviceClasses()) {
    // The numbers are written in hexadecimal and looked up as integers: "1E" is searched as 30.
    CGVDeviceClass2* found =
        all->FindByNumber(static_cast<int>(std::strtol(m_v.classNumber.c_str(), nullptr, 16)),
                          static_cast<int>(std::strtol(m_v.subclassNumber.c_str(), nullptr, 16)));
    if (found)
      SelectInList(List(kClassList), ClassEntry(found->oName, found->oNumber, kAllClasses));
  }

  // A number the data lists shows its name, which the list then holds.
  auto selectByNumber = [this](int list, CXMLPairCollection* pairs, const std::string& number,
                               std::string& name) {
    // A number without a pair changes neither the list nor the name.
    CXMLPair* pair = pairs ? pairs->FindByNumber(number.c_str()) : nullptr;
    if (!pair)
      return;
    SelectInList(List(list), pair->oName);
    name = List(list)->currentText().toStdString();
  };
  m_v.usageNumber = Text(105);
  selectByNumber(kUsageList, m_manager->Usages(), m_v.usageNumber, m_v.usageName);
  m_v.channelTypeNumber = Text(106);
  selectByNumber(kChannelList, m_manager->ChannelTypes(), m_v.channelTypeNumber,
                 m_v.channelTypeName);
  m_v.model = Text(109);
  UpdateData(false);
}

// Selects the entry beginning with the text, else the enter-number entry, else the first; an empty
// list gets no selection. The enabled state is set on every call, so a list disabled by one call
// is enabled again by the next that passes false.
int CProgbenchDlg::SelectInList(QComboBox* list, const std::string& text, bool disable) {
  int at = FindPrefix(list, 0, Q(text));
  if (at < 0)
    at = FindPrefix(list, 0, Q(CProgIDMgr::EnterNumberText()));
  if (at < 0)
    at = 0;
  list->setCurrentIndex(list->count() > 0 ? at : -1);
  list->setEnabled(!disable);
  return at;
}

std::string CProgbenchDlg::ClassEntry(const std::string& name, const std::string& number,
                                      ClassMode mode) const {
  // The result must keep the form "x (y)". SyncDeviceClass gets the number back by cutting before
  // " (" in the by-number mode, as in "80.01 (Fan)", and from the last parentheses otherwise, as
  // in "Fan (80.01)".
  const std::string format = Text(114);
  return mode == kProfilesByNumber
             ? plat::FormatDynamic(format.c_str(), number.c_str(), name.c_str())
             : plat::FormatDynamic(format.c_str(), name.c_str(), number.c_str());
}

// Rebuilds the class list for a mode and leaves nothing selected, so the caller has to select an
// entry or treat the class as not chosen. The class name in m_v is cleared with the list because
// its entry may be gone.
void CProgbenchDlg::FillDeviceClasses(ClassMode mode, const std::string& category) {
  QComboBox* list = List(kClassList);
  list->clear();
  m_v.deviceClass.clear();
  AddSorted(list, Q(CProgIDMgr::EnterNumberText()));
  CGVDeviceClasses2* classes = m_manager ? m_manager->DeviceClasses() : nullptr;
  for (int i = 0; classes && i < classes->Count(); ++i) {
    const CGVDeviceClass2& c = *(*classes)[i];
    // The two profile modes take the same classes, those with a profile, and differ only in how
    // ClassEntry writes them. With kNoClasses no condition holds, and the enter-number entry stays
    // alone.
    bool wanted = mode == kAllClasses ||
                  ((mode == kProfilesByName || mode == kProfilesByNumber) && !c.oProfile.empty()) ||
                  (mode == kOneCategory && plat::EqualsNoCase(c.oCategory, category));
    if (wanted)
      AddSorted(list, Q(ClassEntry(c.oName, c.oNumber, mode)));
  }
  list->setCurrentIndex(-1);
}

// "1E.01" gives 1E and 01, "1E" gives 1E and 00, and an empty text leaves both parts empty.
void CProgbenchDlg::SplitClassNumber(const std::string& number) {
  std::size_t dot = number.find('.');
  if (dot == std::string::npos) {
    m_v.classNumber = number;
    m_v.subclassNumber = number.empty() ? "" : "00";
    return;
  }
  m_v.classNumber = number.substr(0, dot);
  m_v.subclassNumber = number.substr(dot + 1);
}

// Shared by the manufacturer and the channel type. From the list, the selected name supplies the
// number; otherwise the manager supplies both through the getter passed in, and the list follows.
// Name and number are references into m_v, so the exchange at the end shows them.
void CProgbenchDlg::SyncPairList(bool fromList, int listId, int fieldId, CXMLPairCollection* pairs,
                                 std::string& name, std::string& number,
                                 std::string (CProgIDMgr::*get)(std::string&)) {
  if (!m_manager)
    return;
  if (fromList) {
    name = List(listId)->currentText().toStdString();
    // An entry without a pair, such as the enter-number one, leaves the number empty for the user
    // to type.
    CXMLPair* pair = pairs ? pairs->Find(name.c_str()) : nullptr;
    number = pair ? std::string(pair->oNumber) : "";
  } else {
    std::string read;
    name = (m_manager->*get)(read);
    SelectInList(List(listId), name);
    // A number still holding blanks does not replace the one already in the field.
    if (!HasBlank(read))
      number = read;
  }
  Field(fieldId)->setEnabled(IsEnterNumber(name));
  UpdateData(false);
}

void CProgbenchDlg::SyncManufacturer(bool fromList) {
  SyncPairList(fromList, kManufacturerList, kManufacturerField,
               m_manager ? m_manager->Manufacturers() : nullptr, m_v.manufacturerName,
               m_v.manufacturerNumber, &CProgIDMgr::GetManufacturer);
}

void CProgbenchDlg::SyncChannelType(bool fromList) {
  SyncPairList(fromList, kChannelList, kChannelField,
               m_manager ? m_manager->ChannelTypes() : nullptr, m_v.channelTypeName,
               m_v.channelTypeNumber, &CProgIDMgr::GetChannelType);
}

// Works like SyncPairList but also handles the two flags that go with the usage, which is why it
// has a body of its own.
void CProgbenchDlg::SyncUsage(bool fromList) {
  if (!m_manager)
    return;
  if (fromList) {
    m_v.usageName = List(kUsageList)->currentText().toStdString();
    CXMLPair* pair =
        m_manager->Usages() ? m_manager->Usages()->Find(m_v.usageName.c_str()) : nullptr;
    m_v.usageNumber = pair ? std::string(pair->oNumber) : "";
    // A usage picked by name starts with both flags off; the user may tick them again afterwards.
    m_v.changeable = false;
    m_v.byProfile = false;
  } else {
    m_v.changeable = m_manager->IsChangeableInterface();
    m_v.byProfile = m_manager->IsUsageByProfile();
    std::string number;
    std::string name = m_manager->GetUsage(number);
    // With the value defined by a profile the name list has no say: it shows the enter-number
    // entry and is disabled, while the field stays open.
    m_v.usageName = m_v.byProfile ? CProgIDMgr::EnterNumberText() : name;
    SelectInList(List(kUsageList), m_v.usageName, m_v.byProfile);
    if (!HasBlank(number))
      m_v.usageNumber = number;
  }
  Field(kUsageField)->setEnabled(IsEnterNumber(m_v.usageName));
  UpdateData(false);
}

// From the list, the number is cut out of the selected entry; otherwise the manager's class
// decides the category, the contents of the list and the selection.
void CProgbenchDlg::SyncDeviceClass(bool fromList) {
  if (!m_manager)
    return;
  QComboBox* categories = List(kCategoryList);
  // Without a selection in the category list, the category already in m_v is kept.
  if (categories->currentIndex() >= 0)
    m_v.category = categories->currentText().toStdString();
  std::string number;
  if (fromList) {
    m_v.deviceClass = List(kClassList)->currentText().toStdString();
    // The category shows in which mode the list was filled, and so where in the entry the number
    // stands.
    if (plat::EqualsNoCase(m_v.category, m_modeByNumber))
      number = m_v.deviceClass.substr(0, m_v.deviceClass.find(" ("));
    else if (!plat::EqualsNoCase(m_v.category, m_modeNone))
      number = InLastParentheses(m_v.deviceClass);
  } else {
    std::string classNumber, subclassNumber;
    std::string name = m_manager->GetDeviceClass(classNumber, subclassNumber);
    CGVDeviceClass2* found =
        m_manager->DeviceClasses() ? m_manager->DeviceClasses()->Find(name.c_str()) : nullptr;
    m_v.category = found ? std::string(found->oCategory) : "";
    // A known class is shown among all classes, so that it is sure to be in the list whatever was
    // filled in before.
    if (!IsEnterNumber(name) && found) {
      FillDeviceClasses(kAllClasses, "");
      m_v.deviceClass = ClassEntry(found->oName, found->oNumber, kAllClasses);
      SelectInList(List(kClassList), m_v.deviceClass);
    } else {
      FillDeviceClasses(kNoClasses, "");
    }
    // There is always a dot here, so the split returns both parts exactly as read and never adds
    // the 00.
    number = classNumber + "." + subclassNumber;
  }
  SplitClassNumber(number);
  const bool enterNumbers = IsEnterNumber(m_v.deviceClass);
  Field(kClassField)->setEnabled(enterNumbers);
  Field(kSubclassField)->setEnabled(enterNumbers);
  UpdateData(false);
}

void CProgbenchDlg::SyncModel() {
  if (!m_manager)
    return;
  m_v.model = m_manager->GetModel();
  UpdateData(false);
}

// Brings the manager and the dialog into line in one of two directions: from the number fields and
// check boxes to the program ID, or from the typed ID back to the parts. Returns false when the
// manager refuses one of the values. Callers pass refreshLists when a number was typed and the
// lists must follow, and leave it off when the choice came from a list or a box.
bool CProgbenchDlg::Compose(bool fromFields, bool refreshLists) {
  UpdateData(true);
  bool ok = true;
  if (!m_manager) {
    // Nothing to compose with.
  } else if (fromFields) {
    std::string number;
    ok = m_manager->SetFormat(m_v.development);
    // The parts go in one after the other, and the first refusal stops the chain. Parts set before
    // it stay set in the manager, but the program ID shown does not change. Keeping refreshLists
    // last in the condition means the value is set whether or not the lists are refreshed.
    if (ok && (ok = m_manager->SetManufacturer(m_v.manufacturerNumber)) && refreshLists) {
      // An empty number is shown as the enter-number entry without asking the manager.
      m_v.manufacturerName = m_v.manufacturerNumber.empty() ? CProgIDMgr::EnterNumberText()
                                                            : m_manager->GetManufacturer(number);
      SelectInList(List(kManufacturerList), m_v.manufacturerName);
    }
    if (ok && (ok = m_manager->SetDeviceClass(m_v.classNumber, m_v.subclassNumber)) &&
        refreshLists) {
      // The typed class may lie outside the category now selected, so the list is refilled with
      // all classes and the category then follows the class found.
      FillDeviceClasses(kAllClasses, "");
      m_v.category.clear();
      if (!m_v.classNumber.empty() && !m_v.subclassNumber.empty()) {
        std::string classNumber, subclassNumber;
        std::string name = m_manager->GetDeviceClass(classNumber, subclassNumber);
        CGVDeviceClass2* found =
            m_manager->DeviceClasses() ? m_manager->DeviceClasses()->Find(name.c_str()) : nullptr;
        m_v.deviceClass = found ? ClassEntry(found->oName, found->oNumber, kAllClasses) : name;
        SelectInList(List(kClassList), m_v.deviceClass);
        if (found) {
          m_v.category = found->oCategory;
          SelectInList(List(kCategoryList), m_v.category);
        }
      }
    }
    if (ok && (ok = m_manager->SetUsage(m_v.usageNumber, m_v.changeable, m_v.byProfile))) {
      // Read back so that the boxes show what the manager holds rather than what was asked for.
      m_v.changeable = m_manager->IsChangeableInterface();
      m_v.byProfile = m_manager->IsUsageByProfile();
      // Under a profile the usage list stays as OnProfileClick or SyncUsage left it.
      if (refreshLists && !m_v.byProfile) {
        m_v.usageName = m_manager->GetUsage(number);
        SelectInList(List(kUsageList), m_v.usageName);
      }
    }
    if (ok && (ok = m_manager->SetChannelType(m_v.channelTypeNumber)) && refreshLists) {
      m_v.channelTypeName = m_manager->GetChannelType(number);
      SelectInList(List(kChannelList), m_v.channelTypeName);
    }
    if (ok && (ok = m_manager->SetModel(m_v.model))) {
      // Reached only when all the parts have been accepted.
      m_v.programId = m_manager->GetProgramID();
      UpdateData(false);
    }
  } else {
    m_manager->SetProgramID(m_v.programId, false);
    CSPIDEditCtrl* field = Field(kProgramIdField);
    // The caret and selection are noted before the exchange, because writing the field's text
    // would move them. They are put back at the end so that typing can go on where it was.
    const int selectionStart =
        field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int selectionLength = field->selectedText().size();
    m_v.development = !m_v.programId.empty() && m_v.programId[0] == '9';
    // The format digit is forced as in ShowManagersId; the test for an empty text protects the
    // access to its first character.
    if (!m_v.programId.empty() && !m_v.development)
      m_v.programId[0] = '8';
    // The parts are refreshed when the caret or the selection begins at position 0. With the caret
    // further in, the lists and number fields keep their values while the manager already has the
    // new ID.
    if (selectionStart == 0)
      SyncAllFromManager();
    UpdateData(false);
    if (selectionLength > 0)
      field->setSelection(selectionStart, selectionLength);
    else
      field->setCursorPosition(selectionStart);
  }
  // Judged by the text now shown, after either direction and also after a refusal.
  Item<QPushButton>(kOk)->setEnabled(!Field(kProgramIdField)->text().contains(' '));
  return ok;
}

// Composes from the fields and reports a refusal. The id names the control the check was made for:
// it selects the range in the message and gets the focus back.
bool CProgbenchDlg::Validate(int id, bool refreshLists) {
  // The user has pressed Cancel. This one validation is skipped and the flag is set again, so the
  // next one runs as usual.
  if (!m_notCancelling) {
    m_notCancelling = true;
    return true;
  }
  bool ok = Compose(true, refreshLists);
  // While a message is up, or the focus is not yet back in the field, a further refusal adds no
  // second message.
  if (!ok && !m_messagePending) {
    m_messagePending = true;
    std::string text;
    switch (id) {
    case kManufacturerField:
      // 1048575 is FFFFF, the largest value of the five digits in M:MM:MM.
      text = plat::FormatDynamic(Text(108).c_str(), 0, 1048575);
      break;
    case kModelField:
    case kClassField:
    case kChannelField:
    case kSubclassField:
      text = plat::FormatDynamic(Text(108).c_str(), 0, 255);
      break;
    case kUsageField:
      // A usage goes up to 63, or 3F, not to the 255 of a full two-digit field.
      text = plat::FormatDynamic(Text(108).c_str(), 0, 63);
      break;
    default:
      break;
    }
    plat::MessageBox(text, Text(57344), plat::MB_OK);
    QPointer<CProgbenchDlg> self(this);
    // The focus is given back on a later turn of the event loop, once the focus change being
    // handled is over.
    QMetaObject::invokeMethod(
        this,
        [self, id] {
          if (!self)
            return;
          if (QWidget* control = self->GetDlgItem(id))
            control->setFocus(Qt::OtherFocusReason);
          // Cleared after setFocus, because moving the focus can make another field lose it and
          // validate, which would bring up a second message.
          self->m_messagePending = false;
        },
        Qt::QueuedConnection);
  }
  m_notCancelling = true;
  return ok;
}

// Class and subclass come from one entry, so both fields are checked. If both are refused one
// message appears, since the pending flag is cleared by a queued call that cannot run between the
// two.
void CProgbenchDlg::OnDeviceClassChange() {
  SyncDeviceClass(true);
  Validate(kClassField, false);
  Validate(kSubclassField, false);
}

void CProgbenchDlg::OnCategoryChange() {
  const std::string category = List(kCategoryList)->currentText().toStdString();
  // A text that is none of the four modes is taken as a category name, including one typed by the
  // user.
  ClassMode mode = kOneCategory;
  if (plat::EqualsNoCase(category, m_modeAll))
    mode = kAllClasses;
  else if (plat::EqualsNoCase(category, m_modeByName))
    mode = kProfilesByName;
  else if (plat::EqualsNoCase(category, m_modeByNumber))
    mode = kProfilesByNumber;
  else if (plat::EqualsNoCase(category, m_modeNone))
    mode = kNoClasses;
  FillDeviceClasses(mode, category);
  // The refilled list has no selection, so this empties and disables the class number fields until
  // a class is chosen.
  OnDeviceClassChange();
}

void CProgbenchDlg::OnProfileClick() {
  // The box has changed but m_v has not, so the controls are read first.
  UpdateData(true);
  if (m_v.byProfile) {
    SelectInList(List(kUsageList), CProgIDMgr::EnterNumberText(), true);
    // The value now comes from the field alone, so it must be open while the list is locked.
    Field(kUsageField)->setEnabled(true);
  } else {
    // The list stays on the enter-number entry until the user picks a usage.
    List(kUsageList)->setEnabled(true);
  }
  Validate(kProfileCheck, false);
}

// Installed on the number fields and on Cancel. It only watches: the event goes on to the base
// class in every case, so the controls behave as usual.
bool CProgbenchDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched == GetDlgItem(kCancel)) {
    // The filter sees the press before the button does, so the flag is down by the time a queued
    // validation runs.
    m_notCancelling = false;
  } else if (event->type() == QEvent::FocusOut) {
    // Leaving a field for another control validates it; the window losing activation does not.
    auto reason = static_cast<QFocusEvent*>(event)->reason();
    // A popup such as an open list takes the focus only for a while, and a dialog being hidden
    // must not put up a message.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
      for (int id : kNumberFields)
        if (watched == GetDlgItem(id))
          Validate(id, true);
  }
  return CSysColorDialog::eventFilter(watched, event);
}

// The manager's ID can change while the dialog is hidden, so the two are compared on every
// showing. When they agree, the controls are left untouched.
void CProgbenchDlg::showEvent(QShowEvent* event) {
  CSysColorDialog::showEvent(event);
  if (!m_manager || m_manager->GetProgramID() == Field(kProgramIdField)->text().toStdString())
    return;
  ShowManagersId();
  UpdateData(false);
}

// The result code goes back to -1, on hiding as on showing, so an answer from an earlier showing
// is not taken for a new one.
void CProgbenchDlg::ShowByAutomation(bool visible) {
  m_resultCode = -1;
  if (!visible) {
    hide();
    return;
  }
  // Also brings back a minimised window, which a plain show would leave minimised.
  showNormal();
  raise();
  activateWindow();
}

// Qt's own ways of closing a dialog, such as Enter and Escape, arrive at accept and reject;
// sending them on to OnOK and OnCancel makes them store the result code as the buttons do.
void CProgbenchDlg::accept() {
  OnOK();
}

void CProgbenchDlg::reject() {
  OnCancel();
}

void CProgbenchDlg::OnOK() {
  UpdateData(true);
  // The text of the program ID field is what counts in the end; it is handed over once more as it
  // stands.
  if (m_manager)
    m_manager->SetProgramID(m_v.programId, false);
  // Stored before done, which notifies whoever waits for the dialog, so that they find the code
  // already set.
  m_resultCode = plat::IDOK;
  done(plat::IDOK);
}

// Writes nothing to the manager; what Compose has set there during the session stays.
void CProgbenchDlg::OnCancel() {
  m_resultCode = plat::IDCANCEL;
  done(plat::IDCANCEL);
}

void CProgbenchDlg::OnAbout() {
  std::string text = Text(107) + (m_manager ? m_manager->GetDataFileVersion() : "");
  std::string program = QCoreApplication::applicationFilePath().toStdString();
  CBitmap logo;
  {
    // Makes this module current while the bitmap is loaded, so that its number is looked up in the
    // calculator's own resources. The scope closes before the about dialog opens.
    plat::ModuleScope progbench(nxThisModule());
    logo.LoadBitmap(kLogoBitmap);
  }
  CorvaneAboutDialogEx(program.c_str(), &logo, text.c_str(), "", 8, 11, nullptr);
}

void CProgbenchDlg::OnHelp() {
  uic::HtmlHelpContext(CProgbenchApp::HelpFolder(), 1);
}
