// Folder, collection and document walks, and reading and writing document files.
#include "devdata/xml_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <stdexcept>

#include "devdata/detail/helpers.h"
#include "devdata/detail/xml_text.h"
#include "devdata/dxv_exception.h"
#include "devdata/filename.h"
#include "devdata/xml_node.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/text_file.h"

using devdata_detail::DebugTrace;

namespace {

/// Throws when a name or text of the document is one that XML cannot hold: the file written
/// would not be a document that any parser reads.
void RefuseWhatXMLCannotHold(pugi::xml_document& document) {
  // Visits the tree depth first. A throw leaves the traversal at once and reaches the handler in
  // SaveToXMLFile before a file is written.
  struct Walker : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& node) override {
      if (!devdata_detail::IsXmlText(node.name()) || !devdata_detail::IsXmlText(node.value()))
        throw std::runtime_error(std::string("a text XML cannot hold: ") + node.name());
      for (pugi::xml_attribute a : node.attributes())
        if (!devdata_detail::IsXmlText(a.name()) || !devdata_detail::IsXmlText(a.value()))
          throw std::runtime_error(std::string("a text XML cannot hold: ") + a.name());
      // Returning false would end the traversal and leave later nodes unchecked.
      return true;
    }
  } walker;
  document.traverse(walker);
}

} // namespace

// ---- CXMLFolder

CXMLFolder::CXMLFolder() = default;

// While this constructor runs, pushMembers resolves to the CXMLFolder version, so derived classes
// must register their own members in their own constructors.
CXMLFolder::CXMLFolder(const CXMLFolder& other) : CXMLPersistent() {
  CXMLFolder::operator=(other);
}

CXMLFolder::~CXMLFolder() = default;

// Copies the CXMLPersistent part and rebuilds the member list for this object. Member values are
// not copied here; AssignFrom or a derived operator does that through CopyMembers.
CXMLFolder& CXMLFolder::operator=(const CXMLFolder& other) {
  CXMLPersistent::operator=(other);
  // The copy is not tied to the source's file: SaveToFile without a path then returns
  // XML_E_NO_SAVE_NAME.
  fileName_.clear();
  pushMembers();
  return *this;
}

CXMLPersistent& CXMLFolder::operator=(const char* text) {
  return CXMLPersistent::operator=(text);
}

// A change found in a member is remembered in modified_, so later calls return at once. Clearing
// must therefore go through PutModified, which resets this flag and the members together.
uint8_t CXMLFolder::GetModified() {
  if (modified_)
    return modified_;
  for (CXMLPersistent* m : members_) {
    // A folder member is asked through CXMLFolder, whose answer covers the members below it; a
    // leaf is asked through the const form.
    bool changed = m->isFolder() ? static_cast<CXMLFolder*>(m)->GetModified() != 0
                                 : static_cast<const CXMLPersistent*>(m)->GetModified() != 0;
    if (changed) {
      modified_ = 1;
      break;
    }
  }
  return modified_;
}

void CXMLFolder::PutModified(uint8_t flag) {
  for (CXMLPersistent* m : members_)
    m->PutModified(flag);
  modified_ = flag;
}

void CXMLFolder::CopyMembers(const CXMLFolder& other) {
  // Both lists name the same members of the same class, in the same order.
  const_cast<CXMLFolder&>(other).pushMembers();
  // The lists hold pointers into their own object, so both are rebuilt before position i can pair
  // a member with its counterpart.
  pushMembers();
  for (size_t i = 0; i < members_.size() && i < other.members_.size(); ++i)
    members_[i]->AssignFrom(*other.members_[i]);
}

// Copies through a base reference: value and tag first, then the members if the source is a
// folder. Nested folders repeat this for their own members.
void CXMLFolder::AssignFrom(const CXMLPersistent& other) {
  // Onto itself nothing is to change; the member walk would empty its collections.
  if (&other == this)
    return;
  CXMLPersistent::operator=(other);
  if (const auto* folder = dynamic_cast<const CXMLFolder*>(&other))
    CopyMembers(*folder);
}

int32_t CXMLFolder::Load(pugi::xml_node element) {
  // A folder's own text is its tag, not text read from the element.
  CXMLPersistent::operator=(GetTag().c_str());
  pushMembers();
  int32_t current = 0;
  int32_t failure = 0;
  for (CXMLPersistent* m : members_) {
    int32_t r;
    // A leaf searches the element for itself, while a folder member must be handed its own child
    // element.
    if (m->isFolder()) {
      pugi::xml_node child = getElementByName(element, m->GetTag().c_str());
      // An absent folder member is no failure: it keeps its present values and leaves the result
      // as it was.
      if (!child)
        continue;
      r = m->Load(child);
    } else {
      r = m->Load(element);
    }
    current = r;
    // The walk goes on after a failure, so later members still load. Results 0, -5, 1 return -5,
    // the first negative one; 0, 1 return 1, the last one.
    if (r < 0 && failure == 0)
      failure = r;
  }
  return failure ? failure : current;
}

// Writes the indentation, the start of the element and its members, but not the line break before
// the end tag, so that a collection can still append its items.
pugi::xml_node CXMLFolder::SaveOpen(pugi::xml_node parent, int depth) {
  pushMembers();
  // The break and tabs are a text node of the parent, so they must be added before the child they
  // indent.
  insertTabs(parent, depth + 1);
  pugi::xml_node element = parent.append_child(GetTag().c_str());
  if (!element)
    throw std::runtime_error("cannot add an element");
  for (CXMLPersistent* m : members_)
    m->Save(element, depth + 1);
  return element;
}

pugi::xml_node CXMLFolder::Save(pugi::xml_node parent, int depth) {
  pugi::xml_node element = SaveOpen(parent, depth);
  // This last text node goes inside the element and puts the end tag at the same indentation as
  // the start tag.
  insertTabs(element, depth + 1);
  return element;
}

int32_t CXMLFolder::LoadFromXMLFile(const char* path) {
  try {
    std::string bytes;
    bool converted = false;
    // A document in a legacy encoding is read as the text it declares, not as raw bytes.
    if (!plat::ReadFileText(path ? path : "", bytes) ||
        !devdata_detail::DocumentAsUtf8(bytes, converted))
      return XML_E_PARSE;
    pugi::xml_document document;
    // An element of blanks alone keeps them, as a save wrote them.
    pugi::xml_parse_result parsed = document.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
        converted ? pugi::encoding_utf8 : pugi::encoding_auto);
    pugi::xml_node root = document.document_element();
    // Tested before the general parse failure, so that lack of memory reaches the handler below
    // and returns XML_E_LOAD_FAILED instead of XML_E_PARSE.
    if (parsed.status == pugi::status_out_of_memory)
      throw std::bad_alloc();
    if (!parsed || !root)
      return XML_E_PARSE;
    // The root may differ from the tag in letter case. The test comes before Load, so a document
    // of another kind leaves the present values untouched.
    if (!plat::EqualsNoCase(root.name(), GetTag()))
      return XML_E_WRONG_ROOT;
    return Load(root);
  } catch (const std::bad_alloc&) {
    // The DOM could not get memory: the load fails, the process goes on.
    DebugTrace("CXMLFolder::Load.  Warning: HRESULT not S_OK found while loading XML: %s\t: "
               "HRESULT: 0x%X, out of memory\n",
               GetTag().c_str(), static_cast<unsigned>(XML_E_LOAD_FAILED));
    return XML_E_LOAD_FAILED;
  }
}

// The whole text is built in memory before writing, so a failure while building leaves an existing
// target as it was. Exceptions derived from std::exception become XML_E_SAVE_FAILED.
int32_t CXMLFolder::SaveToXMLFile(const char* path, bool overwrite) {
  std::string target = path ? path : "";
  if (!overwrite && devdata_detail::PathExists(target.c_str()))
    return XML_E_FILE_EXISTS;
  try {
    // A read-only document is not replaced: the save fails as for a file it cannot write.
    if (devdata_detail::PathExists(target.c_str()) && CFilename(target.c_str()).ReadOnly())
      throw std::runtime_error("the file is read-only");
    pugi::xml_document document;
    // The declaration is added as a plain processing instruction to keep its exact spelling.
    // pugixml does not count that as a declaration node, so format_no_declaration below is needed
    // to prevent a second one.
    pugi::xml_node pi = document.append_child(pugi::node_pi);
    if (!pi || !pi.set_name("xml") || !pi.set_value("version='1.0' encoding='UTF-8' "))
      throw std::runtime_error("cannot add the declaration");
    pugi::xml_node root = document.append_child(GetTag().c_str());
    if (!root)
      throw std::runtime_error("cannot add the root element");
    Save(root, 0);
    // Must follow Save, which fills the tree, and precede the writing of the file.
    RefuseWhatXMLCannotHold(document);
    std::ostringstream text;
    // Raw format leaves the layout to the text nodes that insertTabs added.
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // The declaration and the root element each stand on a line of their own.
    std::string out = text.str();
    // The declaration is the first node, so the first "?>" is its end; adding 2 puts the break
    // behind both characters.
    size_t end = out.find("?>");
    if (end != std::string::npos)
      out.insert(end + 2, "\n");
    out += "\n";
    if (!plat::WriteFileAtomically(target, out))
      throw std::runtime_error(std::string("cannot write the file: ") + std::strerror(errno));
    return 0;
  } catch (const std::exception& e) {
    DebugTrace("CXMLFolder::Save.  Error(s) found while saving: %s\tUnexpected COM exception "
               "caught: HRESULT: 0x%X, %s\n",
               target.c_str(), static_cast<unsigned>(XML_E_SAVE_FAILED), e.what());
    return XML_E_SAVE_FAILED;
  }
}

// A path that is not empty is remembered, even if the save then fails; a null or empty one reuses
// the remembered name.
int32_t CXMLFolder::SaveToFile(const char* path, const char* baseFolder, bool overwrite) {
  if (path && *path)
    fileName_ = path;
  if (fileName_.empty())
    return XML_E_NO_SAVE_NAME;
  CFilename name, absolute;
  name = fileName_;
  name.GetAbsolute(absolute, baseFolder);
  CFilename parent(absolute);
  --parent;
  if (!parent.empty() && !parent.IsDirectory()) {
    // Goes through the levels by index from 0. Whether the folder exists in the end shows when the
    // file is written below.
    for (int i = 0, n = parent.GetSegmentCount(); i < n; ++i)
      parent.GetPathSegment(i).mkDir();
  }
  int32_t result = SaveToXMLFile(absolute.c_str(), overwrite);
  // A failed save leaves the flags set, so the changes still count as unsaved.
  if (result >= 0)
    PutModified(0);
  return result;
}

int32_t CXMLFolder::LoadFromFile(const char* path, const char* baseFolder) {
  if (path && *path)
    fileName_ = path;
  CFilename name, absolute;
  name = fileName_;
  name.GetAbsolute(absolute, baseFolder);
  if (absolute.empty())
    return XML_E_NO_LOAD_NAME;
  // The exact name first, then a name that differs only in letter case; a later save goes
  // back to the file that was found, not to a second one of the asked-for name.
  std::string file = plat::FindFileAnyCase(absolute);
  if (file.empty())
    return XML_E_FILE_NOT_FOUND;
  if (file != std::string(absolute)) {
    // The folder part stays as it was asked for and only the last name is replaced: "data/Cfg.xml"
    // found as "cfg.xml" becomes "data/cfg.xml". Without a separator the found name stands alone.
    size_t cut = fileName_.find_last_of("/\\");
    fileName_ = (cut == std::string::npos ? std::string() : fileName_.substr(0, cut + 1)) +
                plat::BaseName(file);
  }
  int32_t result = LoadFromXMLFile(file.c_str());
  modified_ = 0;
  // Loading sets flags itself, for example in a collection's Clear, so they are reset afterwards,
  // whatever the result.
  PutModified(0);
  return result;
}

// ---- CXMLCollectionFolder

CXMLCollectionFolder::CXMLCollectionFolder(const CXMLCollectionFolder& other) : CXMLFolder() {
  CXMLCollectionFolder::operator=(other);
}

CXMLCollectionFolder::~CXMLCollectionFolder() = default;

// Takes over the tags and leaves the collection empty; the items are copied in AssignFrom. The
// self test is needed because Clear would destroy this collection's own items.
CXMLCollectionFolder& CXMLCollectionFolder::operator=(const CXMLCollectionFolder& other) {
  if (this == &other)
    return *this;
  CXMLPersistent::operator=(other);
  itemTag_ = other.itemTag_;
  keyAttribute_ = other.keyAttribute_;
  Clear();
  return *this;
}

void CXMLCollectionFolder::setTags(const char* tag, const char* itemTag, const char* keyAttribute) {
  PutTag(tag);
  itemTag_ = itemTag ? itemTag : "";
  keyAttribute_ = keyAttribute ? keyAttribute : "";
}

// An index outside 0 to Count() - 1 throws. The collection keeps ownership of the returned item.
CXMLFolder* CXMLCollectionFolder::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("collection index");
  return items_[static_cast<size_t>(index)].get();
}

// Returns null for a null, empty or already held key. The key is checked but not stored in the new
// item: the caller must set it, by loading the item or as CXMLFileNames::Add does.
CXMLFolder* CXMLCollectionFolder::AddCollectionItem(const char* key) {
  if (!key || !*key || FindItem(key))
    return nullptr;
  return AppendNewItem();
}

// NewFolder decides the type of the item, and items_ takes ownership of it. When it gives null,
// the collection stays unchanged.
CXMLFolder* CXMLCollectionFolder::AppendNewItem() {
  CXMLFolder* item = NewFolder();
  if (!item)
    return nullptr;
  item->PutTag(itemTag_.c_str());
  modified_ = 1;
  items_.emplace_back(item);
  return item;
}

CXMLFolder* CXMLCollectionFolder::FindItem(const char* key) const {
  if (!key)
    return nullptr;
  // The first match wins, which matters where CXMLCollectionFolder2 admits equal keys.
  for (const auto& item : items_)
    if (item->Key() == key)
      return item.get();
  return nullptr;
}

void CXMLCollectionFolder::Delete(const char* key) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (key && (*it)->Key() == key) {
      items_.erase(it);
      modified_ = 1;
      // Erasing invalidates the iterator, so the walk must stop here; a later item with the same
      // key stays.
      return;
    }
  }
}

// Destroys the items, so pointers handed out earlier become invalid. The flag is set even if the
// collection was already empty.
void CXMLCollectionFolder::Clear() {
  modified_ = 1;
  items_.clear();
}

uint8_t CXMLCollectionFolder::GetModified() {
  if (modified_)
    return modified_;
  for (CXMLPersistent* m : members_)
    if (static_cast<const CXMLPersistent*>(m)->GetModified())
      return modified_ = 1;
  for (const auto& item : items_)
    if (item->GetModified())
      return modified_ = 1;
  return modified_;
}

void CXMLCollectionFolder::PutModified(uint8_t flag) {
  for (CXMLPersistent* m : members_)
    m->PutModified(flag);
  for (const auto& item : items_)
    item->PutModified(flag);
  modified_ = flag;
}

// Replaces the present items, even when the element holds none and XML_COLLECTION_EMPTY is
// returned.
int32_t CXMLCollectionFolder::Load(pugi::xml_node element) {
  Clear();
  std::vector<pugi::xml_node> found = devdata_detail::ElementsNamed(element, itemTag_.c_str());
  if (found.empty())
    return XML_COLLECTION_EMPTY;
  int32_t failure = 0;
  for (pugi::xml_node child : found) {
    std::string key;
    // An element without the key attribute is passed over and does not count as a failure.
    if (!getAttributeValue(child, keyAttribute_.c_str(), key))
      continue;
    CXMLFolder* item = AddCollectionItem(key.c_str());
    // A key that is present but empty, or one AddCollectionItem finds already held, is refused.
    // The remaining elements are still loaded, and the first failure is returned.
    int32_t r = item ? item->Load(child) : XML_E_ITEM_REFUSED;
    if (r < 0 && failure == 0)
      failure = r;
  }
  return failure;
}

pugi::xml_node CXMLCollectionFolder::Save(pugi::xml_node parent, int depth) {
  // SaveOpen is used instead of Save so that the items land after the members and before the
  // closing line break.
  pugi::xml_node element = SaveOpen(parent, depth);
  for (const auto& item : items_)
    item->Save(element, depth + 1);
  insertTabs(element, depth + 1);
  return element;
}

void CXMLCollectionFolder::CopyItems(const CXMLCollectionFolder& other) {
  items_.clear();
  modified_ = 1;
  for (const auto& source : other.items_) {
    // AppendNewItem skips the key test, because a new item has no copied key before AssignFrom;
    // equal keys in the source are copied too.
    CXMLFolder* item = AppendNewItem();
    if (!item)
      return;
    item->AssignFrom(*source);
  }
}

void CXMLCollectionFolder::AssignFrom(const CXMLPersistent& other) {
  // The copy of the items begins by destroying this collection's own.
  if (&other == this)
    return;
  const auto* collection = dynamic_cast<const CXMLCollectionFolder*>(&other);
  // A source that is no collection goes to the plain base copy, and the items here remain.
  if (!collection)
    return CXMLPersistent::AssignFrom(other);
  // The tags must come first, since AppendNewItem gives the new items the itemTag_ set here.
  CXMLCollectionFolder::operator=(*collection);
  CopyMembers(*collection);
  CopyItems(*collection);
}

// ---- CXMLCollectionFolder2

CXMLCollectionFolder2::CXMLCollectionFolder2(const CXMLCollectionFolder2& other)
    : CXMLCollectionFolder() {
  CXMLCollectionFolder2::operator=(other);
}

CXMLCollectionFolder2& CXMLCollectionFolder2::operator=(const CXMLCollectionFolder2& other) {
  CXMLCollectionFolder::operator=(other);
  ignoreKey_ = other.ignoreKey_;
  return *this;
}

void CXMLCollectionFolder2::AssignFrom(const CXMLPersistent& other) {
  // The base AssignFrom calls the CXMLCollectionFolder operator, which does not know ignoreKey_,
  // so it is copied here.
  if (const auto* c = dynamic_cast<const CXMLCollectionFolder2*>(&other))
    ignoreKey_ = c->ignoreKey_;
  CXMLCollectionFolder::AssignFrom(other);
}

CXMLFolder* CXMLCollectionFolder2::AddCollectionItem(const char* key) {
  // ignoreKey_ lifts just the test for duplicates; a null or empty key is still refused.
  if (!key || !*key || (!ignoreKey_ && FindItem(key)))
    return nullptr;
  return AppendNewItem();
}

// An index out of range is ignored, unlike in operator[], which throws. Later items move down:
// after DeleteIdx(1) the former item 2 has index 1.
void CXMLCollectionFolder2::DeleteIdx(int index) {
  if (index < 0 || index >= Count())
    return;
  items_.erase(items_.begin() + index);
  modified_ = 1;
}

// ---- CXMLContents

CXMLContents::CXMLContents() {
  SetValueText("Contents");
  tag_ = "Contents";
  CXMLContents::Init();
}

// Delegating to the default constructor gives the members their tags first; the assignment then
// replaces the defaults, including the new creation date.
CXMLContents::CXMLContents(const CXMLContents& other) : CXMLContents() {
  CXMLContents::operator=(other);
}

CXMLContents& CXMLContents::operator=(const CXMLContents& other) {
  CXMLPersistent::operator=(other);
  CopyMembers(other);
  return *this;
}

void CXMLContents::Init() {
  oMajorVersion.Init("MajorVersion", "0");
  oMinorVersion.Init("MinorVersion", "0");
  oCreationDate.Init("CreationDate", "0");
  oFormat.Init("Format", "0");
  oContent.Init("Content", "0");
  oFileDescription.Init("FileDescription", "Empty File Description");
  // Seconds since 1970 in 64 bits, so that the date goes on past 2038.
  oCreationDate = plat::Format("%lld", static_cast<long long>(std::time(nullptr)));
  oUpgradeStatus.Init("UpgradeStatus", "0");
  pushMembers();
}

void CXMLContents::pushMembers() {
  // This order is the order in the saved file and the pairing used by CopyMembers.
  SetMembers({&oMajorVersion, &oMinorVersion, &oCreationDate, &oFormat, &oContent,
              &oFileDescription, &oUpgradeStatus});
}

uint32_t CXMLContents::getUpgradeStatus() const {
  char* end = nullptr;
  // Base 0 follows the prefix: "0x10" gives 16, "010" gives 8, and empty text gives 0. Text left
  // over after the number throws.
  unsigned long value = std::strtoul(oUpgradeStatus.c_str(), &end, 0);
  if (*end != '\0')
    throw CDXVException(101u, "UpgradeStatus");
  return static_cast<uint32_t>(value);
}

void CXMLContents::setUpgradeStatus(uint32_t status) {
  // A status above 2147483647 passes as a negative int, 4294967295 as -1. Written as "-1" or
  // "0xFFFFFFFF", it reads back as the same 32-bit value through strtoul and the cast.
  oUpgradeStatus = static_cast<int>(status);
}

// ---- CXMLTopLevelFolder

CXMLTopLevelFolder::CXMLTopLevelFolder() {
  oContents.Init();
  CXMLTopLevelFolder::pushMembers();
}

// The base copy leaves out the members, so oContents is copied here and then registered for this
// object.
CXMLTopLevelFolder::CXMLTopLevelFolder(const CXMLTopLevelFolder& other) : CXMLFolder(other) {
  oContents = other.oContents;
  CXMLTopLevelFolder::pushMembers();
}

// Calls the CXMLPersistent operator, not the CXMLFolder one, so this folder keeps its remembered
// file name.
CXMLTopLevelFolder& CXMLTopLevelFolder::operator=(const CXMLTopLevelFolder& other) {
  CXMLPersistent::operator=(other);
  oContents = other.oContents;
  return *this;
}

CXMLPersistent& CXMLTopLevelFolder::operator=(const char* text) {
  return CXMLFolder::operator=(text);
}

void CXMLTopLevelFolder::pushMembers() {
  SetMembers({&oContents});
}

// Adds no element of its own, because SaveToXMLFile has already made the root. At depth 0 the
// contents get one tab, and the root's end tag starts its line without one.
pugi::xml_node CXMLTopLevelFolder::Save(pugi::xml_node root, int depth) {
  pushMembers();
  for (CXMLPersistent* m : members_)
    m->Save(root, depth);
  insertTabs(root, depth);
  return root;
}

// ---- CXMLFileNames

CXMLFileName::CXMLFileName() {
  tag_ = "FileName";
  SetValueText("FileName");
  oName.Init("Name", "Unassigned");
  oOptionFlags.Init("OptionFlags", "0x0");
  CXMLFileName::pushMembers();
}

// Renames the element and its key attribute after the default setup, leaving the default values in
// place.
CXMLFileName::CXMLFileName(const char* tag, const char* keyAttribute) : CXMLFileName() {
  PutTag(tag);
  oName.PutTag(keyAttribute);
}

CXMLFileName::CXMLFileName(const CXMLFileName& other) : CXMLFileName() {
  *this = other;
}

CXMLFileName& CXMLFileName::operator=(const CXMLFileName& other) {
  CXMLPersistent::operator=(other);
  // The list was built by the constructor, but CopyMembers rebuilds it on both sides before
  // pairing.
  CopyMembers(other);
  return *this;
}

void CXMLFileName::pushMembers() {
  SetMembers({&oName, &oOptionFlags});
}

CXMLFileNames::CXMLFileNames() {
  SetValueText("DFXMLFileNames");
  CXMLFileNames::Init();
}

CXMLFileNames::CXMLFileNames(const CXMLFileNames& other) : CXMLFileNames() {
  *this = other;
}

CXMLFileNames& CXMLFileNames::operator=(const CXMLFileNames& other) {
  // AssignFrom also copies the items, which the base collection's operator would leave out; it
  // handles self-assignment too.
  AssignFrom(other);
  return *this;
}

void CXMLFileNames::Init() {
  // The key attribute must agree with the tag of oName: Load finds the key by the one, and the
  // item reads its name by the other.
  setTags("DFXMLFileNames", "DFXMLFileName", "Name");
}

// Returns null for a null, empty or already listed name. Otherwise the name is stored here, since
// AddCollectionItem does not do it and Find relies on the item's key.
CXMLFileName* CXMLFileNames::Add(const char* name) {
  auto* item = static_cast<CXMLFileName*>(AddCollectionItem(name));
  if (item)
    item->oName = name;
  return item;
}

CXMLFileName* CXMLFileNames::Find(const char* name) const {
  return static_cast<CXMLFileName*>(FindItem(name));
}

CXMLFileName* CXMLFileNames::operator[](int index) const {
  return static_cast<CXMLFileName*>(CXMLCollectionFolder::operator[](index));
}
