// Folders (persisted objects holding other persisted members), collections of item folders,
// the Contents header and whole documents read from and written to XML files.
#pragma once
#include <initializer_list>
#include <memory>
#include <vector>

#include "devdata/xml_persistent.h"

/// Copy construction and assignment of a persisted class: the whole object, with every member
/// and, in collections, every item.
#define DEVDATA_COPYABLE(Class)                                                                    \
  Class(const Class& other) : Class() {                                                            \
    AssignFrom(other);                                                                             \
  }                                                                                                \
  Class& operator=(const Class& other) {                                                           \
    if (this != &other)                                                                            \
      AssignFrom(other);                                                                           \
    return *this;                                                                                  \
  }

/// A persisted object stored as an element whose members are values, folders and collections.
class DEVDATA_API CXMLFolder : public CXMLPersistent {
public:
  CXMLFolder();
  CXMLFolder(const CXMLFolder& other);
  CXMLFolder& operator=(const CXMLFolder& other);
  using CXMLPersistent::operator=;
  CXMLPersistent& operator=(const char* text) override;
  ~CXMLFolder() override;

  using CXMLPersistent::Init;
  bool isFolder() const override { return true; }
  using CXMLPersistent::GetModified;
  /// True when the folder or any member at any depth is modified.
  virtual uint8_t GetModified();
  void PutModified(uint8_t flag) override;
  bool operator<(const CXMLFolder& other) const { return Key() < other.Key(); }
  pugi::xml_node Save(pugi::xml_node parent, int depth) override;
  int32_t Load(pugi::xml_node element) override;
  void AssignFrom(const CXMLPersistent& other) override;

  /// The identity inside a collection; the value text unless a class says otherwise.
  virtual std::string Key() const { return *this; }
  /// Lists the persisted members in save order (after emptying the list).
  virtual void pushMembers() {}
  /// Writes the document; the folders of the path are made when missing.
  virtual int32_t SaveToFile(const char* path, const char* baseFolder = nullptr,
                             bool overwrite = true);
  /// Reads the document; macros in the path are expanded.
  virtual int32_t LoadFromFile(const char* path, const char* baseFolder = nullptr);
  int32_t LoadFromXMLFile(const char* path);
  /// The last non-empty path given to SaveToFile or LoadFromFile.
  const std::string& GetFileName() const { return fileName_; }

protected:
  void Init() override {}
  int32_t SaveToXMLFile(const char* path, bool overwrite);
  /// Replaces the member list.
  void SetMembers(std::initializer_list<CXMLPersistent*> members) { members_ = members; }
  /// Copies every persisted member from a folder of the same class.
  void CopyMembers(const CXMLFolder& other);
  /// The first steps of a save: the folder's element on its own line with its members in it.
  pugi::xml_node SaveOpen(pugi::xml_node parent, int depth);

  std::vector<CXMLPersistent*> members_; // not owned
  std::string fileName_;
};

/// A folder that also owns one item folder per repeated child element.
class DEVDATA_API CXMLCollectionFolder : public CXMLFolder {
public:
  CXMLCollectionFolder() = default;
  CXMLCollectionFolder(const CXMLCollectionFolder& other);
  /// Copies the names; the items of the source are not copied (CopyItems does that).
  CXMLCollectionFolder& operator=(const CXMLCollectionFolder& other);
  ~CXMLCollectionFolder() override;

  void setTags(const char* tag, const char* itemTag, const char* keyAttribute);
  int Count() const { return static_cast<int>(items_.size()); }
  /// Throws std::out_of_range for an index outside the items.
  CXMLFolder* operator[](int index) const;
  /// Adds an item under the key (the derived class sets the key member).
  CXMLFolder* Add(const char* key) { return AddCollectionItem(key); }
  virtual CXMLFolder* FindItem(const char* key) const;
  virtual void Delete(const char* key);
  virtual void Clear();

  using CXMLFolder::GetModified;
  uint8_t GetModified() override;
  void PutModified(uint8_t flag) override;
  pugi::xml_node Save(pugi::xml_node parent, int depth) override;
  int32_t Load(pugi::xml_node element) override;
  /// Copies the names and every item.
  void AssignFrom(const CXMLPersistent& other) override;

  const std::string& GetItemTag() const { return itemTag_; }
  const std::string& GetKeyAttribute() const { return keyAttribute_; }

protected:
  /// Refuses (null) an empty key and one already present.
  virtual CXMLFolder* AddCollectionItem(const char* key);
  /// Makes a new item of the collection's item class; null in the base.
  virtual CXMLFolder* NewFolder() { return nullptr; }
  /// Replaces the items by copies of the other collection's items.
  void CopyItems(const CXMLCollectionFolder& other);
  /// Appends a new item from NewFolder with the item tag, without the key test.
  CXMLFolder* AppendNewItem();

  std::vector<std::unique_ptr<CXMLFolder>> items_;
  std::string itemTag_;
  std::string keyAttribute_;
};

/// Typed access to the items of a collection whose items are all of one class.
template <class Item, class Base> class CXMLTypedCollection : public Base {
public:
  /// Throws std::out_of_range for an index outside the items.
  Item* operator[](int index) const {
    return static_cast<Item*>(CXMLCollectionFolder::operator[](index));
  }
  /// The first item whose Key equals the text (case-sensitive), or null.
  Item* Find(const char* key) const { return static_cast<Item*>(this->FindItem(key)); }

protected:
  CXMLFolder* NewFolder() override { return new Item; }
};

/// A collection that can admit items with equal keys.
class DEVDATA_API CXMLCollectionFolder2 : public CXMLCollectionFolder {
public:
  CXMLCollectionFolder2() = default;
  CXMLCollectionFolder2(const CXMLCollectionFolder2& other);
  CXMLCollectionFolder2& operator=(const CXMLCollectionFolder2& other);
  void DeleteIdx(int index);
  void SetIgnoreKey(int ignore) { ignoreKey_ = ignore; }
  void AssignFrom(const CXMLPersistent& other) override;

protected:
  CXMLFolder* AddCollectionItem(const char* key) override;

  int32_t ignoreKey_ = 0;
};

/// The header that opens every document.
class DEVDATA_API CXMLContents : public CXMLFolder {
public:
  CXMLContents();
  CXMLContents(const CXMLContents& other);
  CXMLContents& operator=(const CXMLContents& other);
  void Init() override;
  void pushMembers() override;
  /// UpgradeStatus as an unsigned number; throws CDXVException 101 for a text that is not one.
  uint32_t getUpgradeStatus() const;
  void setUpgradeStatus(uint32_t status);

  CXMLAttribute oMajorVersion;
  CXMLAttribute oMinorVersion;
  CXMLAttribute oCreationDate;
  CXMLAttribute oFormat;
  CXMLAttribute oContent;
  CXMLElement oFileDescription;
  CXMLElement oUpgradeStatus;
};

/// A whole document: the root element holds the header and the document's members.
class DEVDATA_API CXMLTopLevelFolder : public CXMLFolder {
public:
  CXMLTopLevelFolder();
  CXMLTopLevelFolder(const CXMLTopLevelFolder& other);
  virtual CXMLTopLevelFolder& operator=(const CXMLTopLevelFolder& other);
  using CXMLFolder::operator=;
  CXMLPersistent& operator=(const char* text) override;
  pugi::xml_node Save(pugi::xml_node root, int depth) override;
  void pushMembers() override;

  CXMLContents oContents;
};

/// One file name with its option flags.
class DEVDATA_API CXMLFileName : public CXMLFolder {
public:
  CXMLFileName();
  CXMLFileName(const char* tag, const char* keyAttribute);
  CXMLFileName(const CXMLFileName& other);
  CXMLFileName& operator=(const CXMLFileName& other);
  std::string Key() const override { return oName; }
  void Init() override {}
  void pushMembers() override;

  CXMLAttribute oName;
  CXMLHexElement oOptionFlags;
};

/// A list of file names keyed by name.
class DEVDATA_API CXMLFileNames : public CXMLCollectionFolder {
public:
  CXMLFileNames();
  CXMLFileNames(const CXMLFileNames& other);
  CXMLFileNames& operator=(const CXMLFileNames& other);
  void Init() override;
  void pushMembers() override { members_.clear(); }
  CXMLFileName* Add(const char* name);
  CXMLFileName* Find(const char* name) const;
  CXMLFileName* operator[](int index) const;

protected:
  CXMLFolder* NewFolder() override { return new CXMLFileName; }
};
