// The chip-model document: the chip models with their memory maps, firmware and transceiver
// lists, clocking schemes and memory types, which models are link-compatible, and the merge of
// the numbered supplement files. Four versions of each class; the system uses version 4.
#pragma once
#include "devdata/clocking_schemes.h"
#include "devdata/xml_folder.h"

/// One non-volatile memory type of a chip model.
class DEVDATA_API CNVMemoryType : public CXMLFolder {
public:
  CNVMemoryType();
  /// A memory type with its key and name, no flash sectors and empty texts.
  CNVMemoryType(const char* key, const char* name);
  DEVDATA_COPYABLE(CNVMemoryType)
  ~CNVMemoryType() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oKey; }
  int DriverKey() const;
  const char* Name() const { return oName.c_str(); }
  const char* Description() const { return oDescription.c_str(); }
  const char* Symbol() const { return oSymbol.c_str(); }
  int FlashDriverID() const;

  CXMLAttribute oKey;
  CXMLElement oName;
  CXMLElement oFlashSectorSizes;
  CXMLBoolAttribute oEEWriteTimeRequired;
  CXMLElement oDescription;
  CXMLElement oSymbol;
  CXMLElement oFlashDriverID;
};

class DEVDATA_API CNVMemoryTypes : public CXMLTypedCollection<CNVMemoryType, CXMLCollectionFolder> {
public:
  CNVMemoryTypes();
  DEVDATA_COPYABLE(CNVMemoryTypes)
  ~CNVMemoryTypes() override;
  void Init() override;
  void pushMembers() override { members_.clear(); }
  CNVMemoryType* Add(const char* key, const char* name = nullptr);
};

/// One chip model.
class DEVDATA_API CKestrixModel : public CXMLFolder {
public:
  CKestrixModel();
  DEVDATA_COPYABLE(CKestrixModel)
  ~CKestrixModel() override;
  void Init() override;
  void pushMembers() override;
  /// The model's identity: its "Key" element.
  std::string Key() const override { return oKey; }

  CXMLAttribute oName;
  CXMLBoolAttribute oExternalMemory;
  CXMLBoolAttribute oTriacClkedgeBipolar;
  CXMLBoolAttribute oPTMSupported;
  CXMLElement oImageName;
  CXMLElement oKey;
  CXMLElement oModelNum;
  CXMLElement oMinFWrelease;
  CXMLElement oMaxFWrelease;
  CXMLElement oFirmwareVersionList;
  CXMLHexElement oROMend;
  CXMLHexElement oROMendMinimum;
  CXMLHexElement oEEstart;
  CXMLHexElement oEEend;
  CXMLHexElement oExtendedEEstart;
  CXMLHexElement oExtendedEEend;
  CXMLHexElement oRAMstart;
  CXMLHexElement oRAMend;
  CXMLElement oMaxClockID;
  CXMLElement oTransceiverList;
  CXMLBoolAttribute oOnchipProgrammableSystemImage;

private:
  void InitOwn();
};

class DEVDATA_API CKestrixModel2 : public CKestrixModel {
public:
  CKestrixModel2();
  DEVDATA_COPYABLE(CKestrixModel2)
  ~CKestrixModel2() override;
  void Init() override;
  void pushMembers() override;

  CXMLBoolAttribute oSharedClock;
  CXMLElement oMinClockID;
  CXMLHexElement oExtendedRAMSize;
  CXMLElement oBigBufferResetFwMin;
  CXMLElement oManufacturerID;

private:
  void InitOwn();
};

class DEVDATA_API CKestrixModel3 : public CKestrixModel2 {
public:
  CKestrixModel3();
  DEVDATA_COPYABLE(CKestrixModel3)
  ~CKestrixModel3() override;
  void Init() override;
  void pushMembers() override;

  CXMLHexElement oUninitEEStart;
  CXMLHexElement oUninitEEEnd;

private:
  void InitOwn();
};

class DEVDATA_API CKestrixModel4 : public CKestrixModel3 {
public:
  /// The capacity model; its values are the builders' business.
  enum capacityModel : uint32_t {};

  CKestrixModel4();
  DEVDATA_COPYABLE(CKestrixModel4)
  ~CKestrixModel4() override;
  void Init() override;
  void pushMembers() override;

  int InstructionSet() const;
  /// The Id of a scheme in the same document's clocking schemes.
  int ClockingScheme() const;
  int Family() const;
  capacityModel CapacityModel() const;
  CNVMemoryTypes& NVMemoryTypes() { return oNVMemoryTypes; }

  CXMLElement oInstructionSet;
  CXMLElement oClockingScheme;
  CXMLElement oFamily;
  CNVMemoryTypes oNVMemoryTypes;
  CXMLElement oCapacityModel;

private:
  void InitOwn();
};

/// The model collections of the four versions, each making models of its own version. The
/// load adds each model under its "Name"; the duplicate test compares with the models' Key.
template <class Model, class Base>
class CKestrixModelsOf : public CXMLTypedCollection<Model, Base> {
public:
  /// Adds a model and sets its Name; null when refused.
  Model* Add(const char* name) {
    auto* model = static_cast<Model*>(this->AddCollectionItem(name));
    if (model)
      model->oName = name;
    return model;
  }
  /// The first model whose Name attribute equals the text (case-sensitive), or null.
  Model* FindByName(const char* name) const {
    for (int i = 0; i < this->Count(); ++i)
      if ((*this)[i]->oName == name)
        return (*this)[i];
    return nullptr;
  }
};

class DEVDATA_API CKestrixModels : public CKestrixModelsOf<CKestrixModel, CXMLCollectionFolder> {
public:
  CKestrixModels();
  DEVDATA_COPYABLE(CKestrixModels)
  ~CKestrixModels() override;
  void Init() override;
  void pushMembers() override { members_.clear(); }
};

class DEVDATA_API CKestrixModels2 : public CKestrixModelsOf<CKestrixModel2, CKestrixModels> {
public:
  CKestrixModels2() = default;
  DEVDATA_COPYABLE(CKestrixModels2)
  ~CKestrixModels2() override;
};

class DEVDATA_API CKestrixModels3 : public CKestrixModelsOf<CKestrixModel3, CKestrixModels2> {
public:
  CKestrixModels3() = default;
  DEVDATA_COPYABLE(CKestrixModels3)
  ~CKestrixModels3() override;
};

class DEVDATA_API CKestrixModels4 : public CKestrixModelsOf<CKestrixModel4, CKestrixModels3> {
public:
  CKestrixModels4() = default;
  DEVDATA_COPYABLE(CKestrixModels4)
  ~CKestrixModels4() override;
};

/// The models one model is link-compatible with.
class DEVDATA_API CLinkCompatibleModel : public CXMLFolder {
public:
  CLinkCompatibleModel();
  DEVDATA_COPYABLE(CLinkCompatibleModel)
  ~CLinkCompatibleModel() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oName; }

  /// A model number as decimal text.
  CXMLAttribute oName;
  /// Model numbers separated by ";", "," or line feeds.
  CXMLElement oLinkCompatibleList;
};

class DEVDATA_API CLinkCompatibleModels
    : public CXMLTypedCollection<CLinkCompatibleModel, CXMLCollectionFolder> {
public:
  CLinkCompatibleModels();
  DEVDATA_COPYABLE(CLinkCompatibleModels)
  ~CLinkCompatibleModels() override;
  void Init() override;
  void pushMembers() override { members_.clear(); }
  CLinkCompatibleModel* Add(const char* name);
};

/// The chip-model document, root element "KestrixTyp".
class DEVDATA_API CKestrixTyp : public CXMLTopLevelFolder {
public:
  CKestrixTyp();
  DEVDATA_COPYABLE(CKestrixTyp)
  ~CKestrixTyp() override;
  void Init() override;
  void pushMembers() override;
  /// Loads the file, then merges the models of its supplements (the same name with "-1",
  /// "-2", ... before the extension, up to the first one missing).
  int32_t LoadFromFile(const char* path, const char* baseFolder = nullptr) override;

  CKestrixModels oKestrixModels;

protected:
  /// The model collection this version persists.
  virtual CXMLCollectionFolder& Models() { return oKestrixModels; }
  /// An empty document of the same version, for a supplement.
  virtual CKestrixTyp* NewDocument() const { return new CKestrixTyp; }
};

class DEVDATA_API CKestrixTyp2 : public CKestrixTyp {
public:
  CKestrixTyp2();
  DEVDATA_COPYABLE(CKestrixTyp2)
  ~CKestrixTyp2() override;
  void Init() override;
  void pushMembers() override;

  CKestrixModels2 oKestrixModels2;
  CLinkCompatibleModels oLinkCompatibleModels;

protected:
  CXMLCollectionFolder& Models() override { return oKestrixModels2; }
  CKestrixTyp* NewDocument() const override { return new CKestrixTyp2; }
};

class DEVDATA_API CKestrixTyp3 : public CKestrixTyp2 {
public:
  CKestrixTyp3();
  DEVDATA_COPYABLE(CKestrixTyp3)
  ~CKestrixTyp3() override;
  void Init() override;
  void pushMembers() override;

  CKestrixModels3 oKestrixModels3;
  CLinkCompatibleModels oLinkCompatibleModels3;

protected:
  CXMLCollectionFolder& Models() override { return oKestrixModels3; }
  CKestrixTyp* NewDocument() const override { return new CKestrixTyp3; }
};

class DEVDATA_API CKestrixTyp4 : public CKestrixTyp3 {
public:
  CKestrixTyp4();
  DEVDATA_COPYABLE(CKestrixTyp4)
  ~CKestrixTyp4() override;
  void Init() override;
  void pushMembers() override;

  CKestrixModels4 oKestrixModels4;
  CLinkCompatibleModels oLinkCompatibleModels4;
  CClockingSchemes oClockingSchemes;

protected:
  CXMLCollectionFolder& Models() override { return oKestrixModels4; }
  CKestrixTyp* NewDocument() const override { return new CKestrixTyp4; }
};

/// True when the two model numbers are equal or the installation's chip-model document lists
/// the second as link-compatible with the first; every failure reads as false.
extern "C" DEVDATA_API bool isLinkCompatible(int modelA, int modelB);
