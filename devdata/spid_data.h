// The program-ID data document: manufacturers, device classes, device sub-classes and channel
// types, each a name with its number; and the general name-and-number pair lists.
#pragma once
#include "devdata/xml_folder.h"

/// A name with a number held as text.
class DEVDATA_API CXMLPair : public CXMLFolder {
public:
  CXMLPair();
  CXMLPair(const char* name, const char* number);
  CXMLPair(const char* tag, const char* nameTag, const char* numberTag);
  DEVDATA_COPYABLE(CXMLPair)
  ~CXMLPair() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oName; }
  bool operator==(const CXMLPair& other) const;
  bool operator<(const CXMLPair& other) const { return oName < other.oName; }

  CXMLAttribute oName;
  CXMLAttribute oNumber;
};

/// Pairs keyed by name; the owner gives the tags.
class DEVDATA_API CXMLPairCollection : public CXMLTypedCollection<CXMLPair, CXMLCollectionFolder> {
public:
  CXMLPairCollection();
  DEVDATA_COPYABLE(CXMLPairCollection)
  ~CXMLPairCollection() override;
  void pushMembers() override { members_.clear(); }
  CXMLPair* Add(const char* name, const char* number = nullptr);
  /// The first pair whose Number text is exactly the text (no numeric conversion).
  CXMLPair* FindByNumber(const char* number) const;
};

/// A name with a number held as "0x" and upper-case hexadecimal digits.
class DEVDATA_API CXMLNameHexPair : public CXMLFolder {
public:
  CXMLNameHexPair();
  CXMLNameHexPair(const char* name, int number);
  CXMLNameHexPair(const char* tag, const char* nameTag, const char* numberTag);
  DEVDATA_COPYABLE(CXMLNameHexPair)
  ~CXMLNameHexPair() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oName; }
  bool operator==(const CXMLNameHexPair& other) const;
  bool operator<(const CXMLNameHexPair& other) const { return oName < other.oName; }

  CXMLAttribute oName;
  CXMLHexElement oNumber;
};

class DEVDATA_API CXMLNameHexPairs
    : public CXMLTypedCollection<CXMLNameHexPair, CXMLCollectionFolder> {
public:
  CXMLNameHexPairs();
  DEVDATA_COPYABLE(CXMLNameHexPairs)
  ~CXMLNameHexPairs() override;
  void pushMembers() override { members_.clear(); }
  CXMLNameHexPair* Add(const char* name, int number);
  CXMLNameHexPair* FindByNumber(const char* text) const;
};

/// A device class: a name and a number "major" or "major.minor", parsed when loaded.
class DEVDATA_API CGVDeviceClass : public CXMLFolder {
public:
  CGVDeviceClass();
  CGVDeviceClass(const char* name, int number);
  CGVDeviceClass(const char* tag, const char* nameTag, const char* numberTag);
  DEVDATA_COPYABLE(CGVDeviceClass)
  ~CGVDeviceClass() override;
  void Init() override;
  void pushMembers() override;
  std::string Key() const override { return oName; }
  int32_t Load(pugi::xml_node element) override;
  void AssignFrom(const CXMLPersistent& other) override;
  bool operator==(const CGVDeviceClass& other) const;
  bool operator<(const CGVDeviceClass& other) const { return oName < other.oName; }

  CXMLAttribute oName;
  CXMLAttribute oNumber;
  /// Parsed from oNumber by Load; 0 until then.
  int m_major = 0;
  int m_minor = 0;
};

class DEVDATA_API CGVDeviceClass2 : public CGVDeviceClass {
public:
  CGVDeviceClass2();
  CGVDeviceClass2(const char* name, int number);
  CGVDeviceClass2(const char* tag, const char* nameTag, const char* numberTag);
  DEVDATA_COPYABLE(CGVDeviceClass2)
  ~CGVDeviceClass2() override;
  void Init() override;
  void pushMembers() override;

  CXMLAttribute oCategory;
  CXMLAttribute oProfile;
  CXMLBoolAttribute oObsolete;
};

template <class Item, class Base>
class CGVDeviceClassesOf : public CXMLTypedCollection<Item, Base> {
public:
  Item* Add(const char* name, int number) {
    auto* item = static_cast<Item*>(this->AddCollectionItem(name));
    if (!item)
      return nullptr;
    item->oName = name;
    item->oNumber = number;
    return item;
  }
  /// The first class whose parsed numbers are these (only loaded classes carry them).
  Item* FindByNumber(int major, int minor) const {
    for (int i = 0; i < this->Count(); ++i)
      if ((*this)[i]->m_major == major && (*this)[i]->m_minor == minor)
        return (*this)[i];
    return nullptr;
  }
};

class DEVDATA_API CGVDeviceClasses
    : public CGVDeviceClassesOf<CGVDeviceClass, CXMLCollectionFolder> {
public:
  CGVDeviceClasses();
  DEVDATA_COPYABLE(CGVDeviceClasses)
  ~CGVDeviceClasses() override;
  void pushMembers() override { members_.clear(); }
};

class DEVDATA_API CGVDeviceClasses2 : public CGVDeviceClassesOf<CGVDeviceClass2, CGVDeviceClasses> {
public:
  CGVDeviceClasses2() = default;
  DEVDATA_COPYABLE(CGVDeviceClasses2)
  ~CGVDeviceClasses2() override;
};

/// The program-ID data document, root element "SPIDData".
class DEVDATA_API CSpidData : public CXMLTopLevelFolder {
public:
  CSpidData();
  DEVDATA_COPYABLE(CSpidData)
  ~CSpidData() override;
  void Init() override;
  void pushMembers() override;
  int32_t LoadFromFile(const char* path, const char* baseFolder = nullptr) override;

  CXMLPairCollection oManufacturerIDs;
  CGVDeviceClasses oDeviceClasses;
  CXMLPairCollection oDeviceSubClasses;
  CXMLPairCollection oChannelTypes;
};

class DEVDATA_API CSpidData2 : public CSpidData {
public:
  CSpidData2();
  DEVDATA_COPYABLE(CSpidData2)
  ~CSpidData2() override;
  void Init() override;
  void pushMembers() override;

  CXMLPairCollection oManufacturerIDs2;
  CGVDeviceClasses2 oDeviceClasses2;
  CXMLPairCollection oDeviceSubClasses2;
  CXMLPairCollection oChannelTypes2;
};
