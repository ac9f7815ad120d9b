// The program-ID data document and the name-and-number pair lists.
#include "devdata/spid_data.h"

#include "devdata/detail/helpers.h"

namespace {
// Holds lists of named numbers and the documents that group them. An item's Init gives its
// attributes their tags and defaults, and its pushMembers registers their addresses so that the
// folder base can reach them. A collection's Add obtains an item from AddCollectionItem and then
// writes the name and number into it, while FindByNumber scans the items in order. The documents
// tag their collections through NameCollections, and the derived document registers its own set in
// place of the inherited one.
const char kUnassigned[] = "Unassigned";

/// A new item folder whose tag and value text are "Unassigned" until its collection names it.
void NameItem(CXMLFolder& item, const char* tag) {
  item.PutTag(tag);
  // The base must be named here, because a class's own assignment operators hide those it
  // inherits.
  item.CXMLPersistent::operator=(tag);
  // Comes last, so that setting the tag and value text cannot leave a new item marked as modified.
  item.PutModified(0);
}
} // namespace

// ---- Pairs

CXMLPair::CXMLPair() {
  NameItem(*this, kUnassigned);
  CXMLPair::Init();
}

// The delegated constructor sets tags and defaults first; run afterwards, it would overwrite the
// two values given here.
CXMLPair::CXMLPair(const char* name, const char* number) : CXMLPair() {
  oName = name;
  oNumber = number;
}

// Three texts are taken as tags, two as values: the attributes are only renamed here and keep
// their default text. A later Init puts the tags back to "Name" and "Number".
CXMLPair::CXMLPair(const char* tag, const char* nameTag, const char* numberTag) : CXMLPair() {
  NameItem(*this, tag);
  oName.PutTag(nameTag);
  oNumber.PutTag(numberTag);
}

CXMLPair::~CXMLPair() = default;

void CXMLPair::Init() {
  oName.Init("Name", kUnassigned);
  oNumber.Init("Number", kUnassigned);
  pushMembers();
}

void CXMLPair::pushMembers() {
  SetMembers({&oName, &oNumber});
}

bool CXMLPair::operator==(const CXMLPair& other) const {
  return oName == other.oName && oNumber == other.oNumber;
}

CXMLPairCollection::CXMLPairCollection() {
  setTags(kUnassigned, kUnassigned, kUnassigned);
}
CXMLPairCollection::~CXMLPairCollection() = default;

// Returns null when the base supplies no item. A null number leaves the item's number as it
// stands.
CXMLPair* CXMLPairCollection::Add(const char* name, const char* number) {
  auto* pair = static_cast<CXMLPair*>(AddCollectionItem(name));
  if (!pair)
    return nullptr;
  pair->oName = name;
  if (number)
    pair->oNumber = number;
  return pair;
}

// A null number matches nothing. The result points at the collection's own item, not at a copy.
CXMLPair* CXMLPairCollection::FindByNumber(const char* number) const {
  for (int i = 0; i < Count(); ++i)
    if (number && (*this)[i]->oNumber == number)
      return (*this)[i];
  return nullptr;
}

CXMLNameHexPair::CXMLNameHexPair() {
  NameItem(*this, kUnassigned);
  CXMLNameHexPair::Init();
}

CXMLNameHexPair::CXMLNameHexPair(const char* name, int number) : CXMLNameHexPair() {
  oName = name;
  oNumber = number;
}

CXMLNameHexPair::CXMLNameHexPair(const char* tag, const char* nameTag, const char* numberTag)
    : CXMLNameHexPair() {
  NameItem(*this, tag);
  oName.PutTag(nameTag);
  oNumber.PutTag(numberTag);
}

CXMLNameHexPair::~CXMLNameHexPair() = default;

void CXMLNameHexPair::Init() {
  oName.Init("Name", kUnassigned);
  oNumber.Init("Number", "0xFFFF");
  pushMembers();
}

void CXMLNameHexPair::pushMembers() {
  SetMembers({&oName, &oNumber});
}

bool CXMLNameHexPair::operator==(const CXMLNameHexPair& other) const {
  return oName == other.oName && oNumber == other.oNumber;
}

CXMLNameHexPairs::CXMLNameHexPairs() {
  setTags(kUnassigned, kUnassigned, kUnassigned);
}
CXMLNameHexPairs::~CXMLNameHexPairs() = default;

CXMLNameHexPair* CXMLNameHexPairs::Add(const char* name, int number) {
  auto* pair = static_cast<CXMLNameHexPair*>(AddCollectionItem(name));
  if (!pair)
    return nullptr;
  pair->oName = name;
  pair->oNumber = number;
  return pair;
}

CXMLNameHexPair* CXMLNameHexPairs::FindByNumber(const char* text) const {
  for (int i = 0; i < Count(); ++i)
    if (text && (*this)[i]->oNumber == text)
      return (*this)[i];
  return nullptr;
}

// ---- Device classes

CGVDeviceClass::CGVDeviceClass() {
  NameItem(*this, kUnassigned);
  // The pushMembers call inside Init is virtual, but during this constructor it resolves to this
  // class's version even when a derived object is being built. A derived constructor therefore has
  // to register its own members again.
  CGVDeviceClass::Init();
}

CGVDeviceClass::CGVDeviceClass(const char* name, int number) : CGVDeviceClass() {
  oName = name;
  oNumber = number;
}

CGVDeviceClass::CGVDeviceClass(const char* tag, const char* nameTag, const char* numberTag)
    : CGVDeviceClass() {
  NameItem(*this, tag);
  oName.PutTag(nameTag);
  oNumber.PutTag(numberTag);
}

CGVDeviceClass::~CGVDeviceClass() = default;

void CGVDeviceClass::Init() {
  oName.Init("Name", kUnassigned);
  oNumber.Init("Number", kUnassigned);
  pushMembers();
}

void CGVDeviceClass::pushMembers() {
  SetMembers({&oName, &oNumber});
}

int32_t CGVDeviceClass::Load(pugi::xml_node element) {
  int32_t result = CXMLFolder::Load(element);
  // Cleared before the result is checked, so a failed load does not keep numbers from an earlier
  // one.
  m_major = m_minor = 0;
  if (result < 0)
    return result;
  const std::string& number = oNumber;
  size_t dot = number.find('.');
  // Without a dot, the position is npos and substr takes the whole text: "5" gives major 5 and
  // minor 0. With "3.25" the dot is at 1, so "3" gives major 3 and "25" gives minor 25. The minor
  // part is an integer, not a fraction.
  m_major = devdata_detail::LeadingInt(number.substr(0, dot).c_str());
  if (dot != std::string::npos)
    m_minor = devdata_detail::LeadingInt(number.c_str() + dot + 1);
  return result;
}

void CGVDeviceClass::AssignFrom(const CXMLPersistent& other) {
  CXMLFolder::AssignFrom(other);
  // The parsed numbers are plain integers outside the member list, so the folder's assignment
  // cannot reach them. A source of another type leaves them unchanged.
  if (const auto* c = dynamic_cast<const CGVDeviceClass*>(&other)) {
    m_major = c->m_major;
    m_minor = c->m_minor;
  }
}

// Compares the two attributes only; the parsed numbers, and the extra attributes of a derived
// object, do not count.
bool CGVDeviceClass::operator==(const CGVDeviceClass& other) const {
  return oName == other.oName && oNumber == other.oNumber;
}

CGVDeviceClass2::CGVDeviceClass2() {
  oCategory.Init("Category", kUnassigned);
  oProfile.Init("Profile", kUnassigned);
  oObsolete.Init("Obsolete", kUnassigned);
  CGVDeviceClass2::pushMembers();
}

CGVDeviceClass2::CGVDeviceClass2(const char* name, int number) : CGVDeviceClass2() {
  oName = name;
  oNumber = number;
}

CGVDeviceClass2::CGVDeviceClass2(const char* tag, const char* nameTag, const char* numberTag)
    : CGVDeviceClass2() {
  NameItem(*this, tag);
  oName.PutTag(nameTag);
  oNumber.PutTag(numberTag);
}

CGVDeviceClass2::~CGVDeviceClass2() = default;

void CGVDeviceClass2::Init() {
  CGVDeviceClass::Init();
  oCategory.Init("Category", kUnassigned);
  oProfile.Init("Profile", kUnassigned);
  oObsolete.Init("Obsolete", kUnassigned);
  pushMembers();
}

void CGVDeviceClass2::pushMembers() {
  SetMembers({&oName, &oNumber, &oCategory, &oProfile, &oObsolete});
}

CGVDeviceClasses::CGVDeviceClasses() {
  setTags(kUnassigned, kUnassigned, kUnassigned);
}
CGVDeviceClasses::~CGVDeviceClasses() = default;
CGVDeviceClasses2::~CGVDeviceClasses2() = default;

// ---- Documents

namespace {
// Takes base references so that both kinds of device class list fit, and both documents use the
// same tags.
void NameCollections(CXMLCollectionFolder& manufacturers, CXMLCollectionFolder& classes,
                     CXMLCollectionFolder& subClasses, CXMLCollectionFolder& channels) {
  manufacturers.setTags("ManufacturerIDs", "ManufacturerID", "Name");
  classes.setTags("DeviceClasses", "DeviceClass", "Name");
  subClasses.setTags("DeviceSubClasses", "DeviceSubClass", "Name");
  channels.setTags("ChannelTypes", "ChannelType", "Name");
}
} // namespace

CSpidData::CSpidData() {
  PutTag("SPIDData");
  SetValueText("SPIDData");
  CSpidData::Init();
}

CSpidData::~CSpidData() = default;

void CSpidData::Init() {
  oContents.Init();
  NameCollections(oManufacturerIDs, oDeviceClasses, oDeviceSubClasses, oChannelTypes);
  pushMembers();
}

void CSpidData::pushMembers() {
  SetMembers({&oContents, &oManufacturerIDs, &oDeviceClasses, &oDeviceSubClasses, &oChannelTypes});
}

int32_t CSpidData::LoadFromFile(const char* path, const char* baseFolder) {
  return CXMLFolder::LoadFromFile(path, baseFolder);
}

CSpidData2::CSpidData2() {
  NameCollections(oManufacturerIDs2, oDeviceClasses2, oDeviceSubClasses2, oChannelTypes2);
  CSpidData2::pushMembers();
}

CSpidData2::~CSpidData2() = default;

void CSpidData2::Init() {
  CSpidData::Init();
  NameCollections(oManufacturerIDs2, oDeviceClasses2, oDeviceSubClasses2, oChannelTypes2);
  pushMembers();
}

// Only the collections ending in 2 are registered. The inherited ones still exist but are not in
// this document's member list, so a load that goes by that list does not fill them.
void CSpidData2::pushMembers() {
  SetMembers(
      {&oContents, &oManufacturerIDs2, &oDeviceClasses2, &oDeviceSubClasses2, &oChannelTypes2});
}
