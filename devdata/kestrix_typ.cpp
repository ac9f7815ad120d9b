// The chip-model document, its supplements and the link-compatibility test.
#include "devdata/kestrix_typ.h"

#include <memory>

#include "devdata/detail/helpers.h"
#include "devdata/filename.h"
#include "platform/paths.h"
#include "platform/strings.h"

using devdata_detail::ToLong;
using devdata_detail::ToULong;

// ---- Memory types

CNVMemoryType::CNVMemoryType() {
  PutTag("NVMemoryType");
  SetValueText("NVMemoryType");
  // The class is named because a constructor never dispatches to a derived Init; this call
  // completes the object at this level, defaults first and then the member list.
  CNVMemoryType::Init();
}

// Delegation runs Init first, so the tags and the member list are in place and the assignments
// below only replace the "Unassigned" defaults.
CNVMemoryType::CNVMemoryType(const char* key, const char* name) : CNVMemoryType() {
  oKey = key;
  oName = name;
  oFlashSectorSizes = "0";
  oEEWriteTimeRequired = false;
  oDescription = "";
  oSymbol = "";
  oFlashDriverID = "";
}

CNVMemoryType::~CNVMemoryType() = default;

void CNVMemoryType::Init() {
  // Pairs each member with its XML tag. A field added to the class needs an entry here and another
  // in pushMembers.
  for (auto [member, tag] : std::initializer_list<std::pair<CXMLPersistent*, const char*>>{
           {&oKey, "Key"},
           {&oName, "Name"},
           {&oFlashSectorSizes, "FlashSectorSizes"},
           {&oEEWriteTimeRequired, "EEWriteTimeRequired"},
           {&oDescription, "Description"},
           {&oSymbol, "Symbol"},
           {&oFlashDriverID, "FlashDriverID"}})
    member->Init(tag, "Unassigned");
  pushMembers();
}

void CNVMemoryType::pushMembers() {
  SetMembers({&oKey, &oName, &oFlashSectorSizes, &oEEWriteTimeRequired, &oDescription, &oSymbol,
              &oFlashDriverID});
}

int CNVMemoryType::DriverKey() const {
  return static_cast<int>(ToLong(oKey));
}
int CNVMemoryType::FlashDriverID() const {
  return static_cast<int>(ToLong(oFlashDriverID));
}

CNVMemoryTypes::CNVMemoryTypes() {
  SetValueText("NVMemoryTypes");
  CNVMemoryTypes::Init();
}

CNVMemoryTypes::~CNVMemoryTypes() = default;

void CNVMemoryTypes::Init() {
  // The last argument names the tag that identifies an item, here "Key", in line with what
  // CNVMemoryType::Key returns.
  setTags("NVMemoryTypes", "NVMemoryType", "Key");
}

CNVMemoryType* CNVMemoryTypes::Add(const char* key, const char* name) {
  // Null means the collection refused the item, and the caller gets that null. The cast holds
  // because this collection is typed to CNVMemoryType. A null name leaves the item's name as it
  // is.
  auto* type = static_cast<CNVMemoryType*>(AddCollectionItem(key));
  if (!type)
    return nullptr;
  type->oKey = key;
  if (name)
    type->oName = name;
  return type;
}

// ---- Models

CKestrixModel::CKestrixModel() {
  PutTag("KestrixModel");
  SetValueText("KestrixModel");
  // InitOwn is not virtual and does not call the base, so while a CKestrixModel4 is built each
  // level sets its own fields once. Init would repeat the work of all base levels at every step.
  InitOwn();
  // The object is still a plain CKestrixModel here, so the list can hold only these fields; each
  // derived constructor then builds the list again with its own added.
  CKestrixModel::pushMembers();
}

CKestrixModel::~CKestrixModel() = default;

void CKestrixModel::InitOwn() {
  oName.Init("Name", "Unassigned");
  oExternalMemory.Init("ExternalMemory", "Unassigned");
  oTriacClkedgeBipolar.Init("TriacClkedgeBipolar", "Unassigned");
  oPTMSupported.Init("PTMSupported", false);
  oImageName.Init("ImageName", "Unassigned");
  oKey.Init("Key", "Unassigned");
  oModelNum.Init("ModelNum", "Unassigned");
  oMinFWrelease.Init("minFWrelease", "Unassigned");
  oMaxFWrelease.Init("maxFWrelease", "Unassigned");
  oFirmwareVersionList.Init("FirmwareVersionList", "");
  // The two arrays run in parallel: index 3 pairs oEEend with "EEend". Keep the order and the
  // length equal, since the loop is bounded by map alone and would read past a shorter mapTags.
  CXMLHexElement* map[] = {&oROMend,          &oROMendMinimum, &oEEstart,  &oEEend,
                           &oExtendedEEstart, &oExtendedEEend, &oRAMstart, &oRAMend};
  const char* mapTags[] = {"ROMend",          "ROMendMinimum", "EEstart",  "EEend",
                           "ExtendedEEstart", "ExtendedEEend", "RAMstart", "RAMend"};
  for (size_t i = 0; i < std::size(map); ++i)
    map[i]->Init(mapTags[i], "0xFFFF");
  oMaxClockID.Init("MaxClockID", "Unassigned");
  oTransceiverList.Init("TransceiverList", "Unassigned");
  oOnchipProgrammableSystemImage.Init("OnchipProgrammableSystemImage", false);
}

void CKestrixModel::Init() {
  InitOwn();
  // Being virtual, this lists the fields of a later version too, even before that version's
  // InitOwn has run. Only addresses are gathered, so the order does no matter.
  pushMembers();
}

void CKestrixModel::pushMembers() {
  SetMembers({&oName,
              &oExternalMemory,
              &oTriacClkedgeBipolar,
              &oPTMSupported,
              &oImageName,
              &oKey,
              &oModelNum,
              &oMinFWrelease,
              &oMaxFWrelease,
              &oFirmwareVersionList,
              &oROMend,
              &oROMendMinimum,
              &oEEstart,
              &oEEend,
              &oExtendedEEstart,
              &oExtendedEEend,
              &oRAMstart,
              &oRAMend,
              &oMaxClockID,
              &oTransceiverList,
              &oOnchipProgrammableSystemImage});
}

CKestrixModel2::CKestrixModel2() {
  InitOwn();
  CKestrixModel2::pushMembers();
}

CKestrixModel2::~CKestrixModel2() = default;

void CKestrixModel2::InitOwn() {
  oSharedClock.Init("SharedClock", false);
  oMinClockID.Init("MinClockID", "Unassigned");
  oExtendedRAMSize.Init("ExtendedRAMSize", "0x0000");
  oBigBufferResetFwMin.Init("BigBufferResetFwMin", "0");
  oManufacturerID.Init("ManufacturerID", "-1");
}

void CKestrixModel2::Init() {
  // A full reset goes down to CKestrixModel and comes back up, so a default set at this level wins
  // over one that a base gives the same field.
  CKestrixModel::Init();
  InitOwn();
  pushMembers();
}

void CKestrixModel2::pushMembers() {
  // The base call must come first, because it sets the list that these five fields are appended
  // to: 21 from CKestrixModel, 26 with these. Version 3 brings it to 28 and version 4 to 33.
  CKestrixModel::pushMembers();
  members_.insert(members_.end(), {&oSharedClock, &oMinClockID, &oExtendedRAMSize,
                                   &oBigBufferResetFwMin, &oManufacturerID});
}

CKestrixModel3::CKestrixModel3() {
  InitOwn();
  CKestrixModel3::pushMembers();
}

CKestrixModel3::~CKestrixModel3() = default;

void CKestrixModel3::InitOwn() {
  oUninitEEStart.Init("UninitEEStart", "0x0000");
  oUninitEEEnd.Init("UninitEEEnd", "0x0000");
}

void CKestrixModel3::Init() {
  CKestrixModel2::Init();
  InitOwn();
  pushMembers();
}

void CKestrixModel3::pushMembers() {
  CKestrixModel2::pushMembers();
  members_.insert(members_.end(), {&oUninitEEStart, &oUninitEEEnd});
}

CKestrixModel4::CKestrixModel4() {
  InitOwn();
  CKestrixModel4::pushMembers();
}

CKestrixModel4::~CKestrixModel4() = default;

void CKestrixModel4::InitOwn() {
  // These three start as numbers, so InstructionSet(), ClockingScheme() and Family() have
  // something to convert before a file is loaded.
  oInstructionSet.Init("InstructionSet", 1);
  oClockingScheme.Init("ClockingScheme", 1);
  oFamily.Init("Family", 7700);
  oCapacityModel.Init("CapacityModel", "Unassigned");
}

void CKestrixModel4::Init() {
  CKestrixModel3::Init();
  InitOwn();
  pushMembers();
}

void CKestrixModel4::pushMembers() {
  CKestrixModel3::pushMembers();
  // oNVMemoryTypes is a whole collection listed like a single field, which is how a model carries
  // its memory types nested inside it.
  members_.insert(members_.end(),
                  {&oInstructionSet, &oClockingScheme, &oFamily, &oNVMemoryTypes, &oCapacityModel});
}

int CKestrixModel4::InstructionSet() const {
  return static_cast<int>(ToLong(oInstructionSet));
}
int CKestrixModel4::ClockingScheme() const {
  return static_cast<int>(ToLong(oClockingScheme));
}
int CKestrixModel4::Family() const {
  return static_cast<int>(ToULong(oFamily));
}
CKestrixModel4::capacityModel CKestrixModel4::CapacityModel() const {
  // The enum has no enumerators but a fixed uint32_t base, so every 32-bit value is valid for the
  // cast and passes through unchecked.
  return static_cast<capacityModel>(ToULong(oCapacityModel));
}

CKestrixModels::CKestrixModels() {
  SetValueText("KestrixModels");
  CKestrixModels::Init();
}

CKestrixModels::~CKestrixModels() = default;
CKestrixModels2::~CKestrixModels2() = default;
CKestrixModels3::~CKestrixModels3() = default;
CKestrixModels4::~CKestrixModels4() = default;

// The collections of versions 2 to 4 inherit this and do not override it, so the XML names are the
// same whatever the model version.
void CKestrixModels::Init() {
  setTags("KestrixModels", "KestrixModel", "Name");
}

// ---- Link-compatible models

CLinkCompatibleModel::CLinkCompatibleModel() {
  PutTag("LinkCompatibleModel");
  SetValueText("LinkCompatibleModel");
  CLinkCompatibleModel::Init();
}

CLinkCompatibleModel::~CLinkCompatibleModel() = default;

void CLinkCompatibleModel::Init() {
  oName.Init("Name", "Unassigned");
  oLinkCompatibleList.Init("LinkCompatibleList", "");
  pushMembers();
}

void CLinkCompatibleModel::pushMembers() {
  SetMembers({&oName, &oLinkCompatibleList});
}

CLinkCompatibleModels::CLinkCompatibleModels() {
  SetValueText("LinkCompatibleModels");
  CLinkCompatibleModels::Init();
}

CLinkCompatibleModels::~CLinkCompatibleModels() {
  // Empties the collection while the object is still a CLinkCompatibleModels, before the base
  // destructors run.
  Clear();
}

void CLinkCompatibleModels::Init() {
  setTags("LinkCompatibleModels", "LinkCompatibleModel", "Name");
}

CLinkCompatibleModel* CLinkCompatibleModels::Add(const char* name) {
  auto* model = static_cast<CLinkCompatibleModel*>(AddCollectionItem(name));
  // The item's Key() is its oName, so without this assignment it would not carry the name it was
  // added under.
  if (model)
    model->oName = name;
  return model;
}

// ---- Documents

namespace {
// Shared by the constructor and Init of the document. The numbers are set after header.Init() so
// that its defaults cannot replace them.
void InitHeader(CXMLContents& header) {
  header.Init();
  header.oMajorVersion = 1;
  header.oMinorVersion = 1;
  header.oFormat = 1;
  header.oContent = 1;
}
} // namespace

CKestrixTyp::CKestrixTyp() {
  PutTag("KestrixTyp");
  SetValueText("KestrixTyp");
  // oKestrixModels needs no call here, as its own constructor has already run its Init.
  InitHeader(oContents);
  CKestrixTyp::pushMembers();
}

CKestrixTyp::~CKestrixTyp() = default;

void CKestrixTyp::Init() {
  InitHeader(oContents);
  oKestrixModels.Init();
  pushMembers();
}

void CKestrixTyp::pushMembers() {
  SetMembers({&oContents, &oKestrixModels});
}

// Inherited by all versions: Models() and NewDocument() supply the version's own collection and
// document type. A negative result means failure, and a main file that fails to load ends the work
// before any supplement is looked for.
int32_t CKestrixTyp::LoadFromFile(const char* path, const char* baseFolder) {
  int32_t result = CXMLFolder::LoadFromFile(path, baseFolder);
  if (result < 0)
    return result;
  CFilename absolute;
  // Macros must be expanded before the number can go in front of the extension. "/a/Kestrix.xml"
  // gives ext ".xml" and base "/a/Kestrix", so the first supplement is "/a/Kestrix-1.xml". Only
  // the length of ext matters for the cut, so its letter case does not.
  CFilename(path ? path : "").GetAbsolute(absolute, baseFolder);
  std::string ext = plat::ToLower(absolute.GetExt());
  std::string base = absolute.substr(0, absolute.size() - ext.size());
  CXMLCollectionFolder& models = Models();
  for (int n = 1;; ++n) {
    // The exact name first, then one that differs only in letter case.
    std::string supplement =
        plat::FindFileAnyCase(plat::Format("%s-%d%s", base.c_str(), n, ext.c_str()));
    // The first gap ends the search: with "-1" and "-3" present, "-3" is not read.
    if (supplement.empty())
      break;
    std::unique_ptr<CKestrixTyp> extra(NewDocument());
    // This is the same method, so a supplement may have supplements of its own: "Kestrix-1.xml"
    // looks for "Kestrix-1-1.xml".
    result = extra->LoadFromFile(supplement.c_str());
    // A supplement that fails to load is passed over and the next number is still tried.
    if (result < 0)
      continue;
    // Supplements only add models; a model already present stays as it is.
    CXMLCollectionFolder& more = extra->Models();
    // Only models are merged; whatever else the supplement holds, such as link-compatible lists,
    // goes when extra is destroyed at the end of the round.
    for (int i = 0; i < more.Count(); ++i) {
      // The cast to the first version suits all of them, since the later models derive from it and
      // oName is declared there.
      auto* source = static_cast<CKestrixModel*>(more[i]);
      CXMLFolder* added = models.Add(source->oName.c_str());
      if (added)
        added->AssignFrom(*source);
    }
  }
  return result;
}

CKestrixTyp2::CKestrixTyp2() {
  CKestrixTyp2::pushMembers();
}
CKestrixTyp2::~CKestrixTyp2() = default;

void CKestrixTyp2::Init() {
  CKestrixTyp::Init();
  oKestrixModels2.Init();
  oLinkCompatibleModels.Init();
  pushMembers();
}

void CKestrixTyp2::pushMembers() {
  // The inherited oKestrixModels is still part of the object but is left out here, so version 2
  // works with its own collection, the same one that Models() returns.
  SetMembers({&oContents, &oKestrixModels2, &oLinkCompatibleModels});
}

CKestrixTyp3::CKestrixTyp3() {
  CKestrixTyp3::pushMembers();
}
CKestrixTyp3::~CKestrixTyp3() = default;

void CKestrixTyp3::Init() {
  CKestrixTyp2::Init();
  oKestrixModels3.Init();
  oLinkCompatibleModels3.Init();
  pushMembers();
}

void CKestrixTyp3::pushMembers() {
  SetMembers({&oContents, &oKestrixModels3, &oLinkCompatibleModels3});
}

CKestrixTyp4::CKestrixTyp4() {
  CKestrixTyp4::pushMembers();
}
CKestrixTyp4::~CKestrixTyp4() = default;

void CKestrixTyp4::Init() {
  CKestrixTyp3::Init();
  oKestrixModels4.Init();
  oLinkCompatibleModels4.Init();
  oClockingSchemes.Init();
  pushMembers();
}

void CKestrixTyp4::pushMembers() {
  // Again only the newest collections are listed; code that fills an inherited one, such as
  // oKestrixModels3, changes nothing in this list.
  SetMembers({&oContents, &oKestrixModels4, &oLinkCompatibleModels4, &oClockingSchemes});
}

// The test has a direction: only the list of modelA is read, so swapping the arguments can change
// the answer. Equal numbers need no file; any other pair loads the document afresh on each call.
bool isLinkCompatible(int modelA, int modelB) {
  if (modelA == modelB)
    return true;
  try {
    CKestrixTyp3 document;
    if (document.LoadFromFile("$StdKestrixTyp$") < 0)
      return false;
    CLinkCompatibleModel* model =
        document.oLinkCompatibleModels3.Find(plat::Format("%d", modelA).c_str());
    if (!model)
      return false;
    std::string wanted = plat::Format("%d", modelB);
    const std::string& list = model->oLinkCompatibleList;
    size_t start = 0;
    // For "7;12" the items are [0,1) and [2,4); start then becomes 5, beyond the size of 4, and
    // the loop ends.
    while (start <= list.size()) {
      size_t end = list.find_first_of(";,\n", start);
      if (end == std::string::npos)
        end = list.size();
      // Compares whole items, so 12 does not match "123". Empty items, as in "7;;12", are skipped.
      if (end > start && list.compare(start, end - start, wanted) == 0)
        return true;
      start = end + 1;
    }
    return false;
  } catch (std::exception&) {
    // A typed read or the library failing on the way: not compatible.
    return false;
  }
}
