// The leaf values of the persistence framework: a value text with its XML name (tag) and a
// modified flag, stored as an attribute or as a child element.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "devdata/api.h"

/// Load results of the framework: 0 success, positive for a value left at its default,
/// negative (the 0x8004xxxx forms) for a failure.
enum : int32_t {
  XML_ATTRIBUTE_NOT_FOUND = 0x41001,
  XML_ELEMENT_NOT_FOUND = 0x41002,
  XML_COLLECTION_EMPTY = 0x41003,
  XML_E_NO_DOCUMENT = static_cast<int32_t>(0x80040001),
  XML_E_FILE_EXISTS = static_cast<int32_t>(0x80040002),
  XML_E_FILE_NOT_FOUND = static_cast<int32_t>(0x80040004),
  XML_E_PARSE = static_cast<int32_t>(0x80040005),
  XML_E_NO_SAVE_NAME = static_cast<int32_t>(0x80040006),
  XML_E_NO_LOAD_NAME = static_cast<int32_t>(0x80040007),
  XML_E_ITEM_REFUSED = static_cast<int32_t>(0x80040008),
  XML_E_SAVE_FAILED = static_cast<int32_t>(0x80040009),
  XML_E_LOAD_FAILED = static_cast<int32_t>(0x8004000C),
  XML_E_WRONG_ROOT = static_cast<int32_t>(0x8004000D),
};

/// A persisted value; the object's own string content is the value text ("Unassigned" until
/// set). Its own Load and Save treat it as an attribute of the parent element.
class DEVDATA_API CXMLPersistent : public std::string {
public:
  CXMLPersistent();
  explicit CXMLPersistent(const char* tag);
  CXMLPersistent(const CXMLPersistent& other);
  CXMLPersistent& operator=(const CXMLPersistent& other);
  CXMLPersistent& operator=(int value);
  CXMLPersistent& operator=(const std::string& text) { return operator=(text.c_str()); }

  virtual void Init(const char* tag, int defaultValue);
  virtual void Init(const char* tag, const char* defaultValue);

protected:
  virtual void Init();

public:
  virtual uint8_t GetModified() const { return modified_; }
  virtual void PutModified(uint8_t flag) { modified_ = flag; }
  virtual std::string GetTag() const { return tag_; }
  virtual void PutTag(const char* tag) { tag_ = tag ? tag : ""; }
  virtual bool isFolder() const { return false; }
  virtual ~CXMLPersistent();
  virtual pugi::xml_node Save(pugi::xml_node parent, int depth);
  virtual int32_t Load(pugi::xml_node element);
  virtual CXMLPersistent& operator=(const char* text);
  /// Copies the whole value from another object of the same class (a folder with all its
  /// members and items); used by the copy operations of the document classes.
  virtual void AssignFrom(const CXMLPersistent& other);

  /// The value as a number (base as strtol's base 0); throws CDXVException 101 when text is
  /// left after the number. An empty value is 0.
  operator int() const;

protected:
  /// Stores a text without touching the modified flag.
  void SetValueText(const char* text) { std::string::assign(text ? text : ""); }

  std::string tag_;
  uint8_t modified_ = 0;
};

/// A value stored as an attribute of the parent element.
class DEVDATA_API CXMLAttribute : public CXMLPersistent {
public:
  CXMLAttribute() = default;
  CXMLAttribute(const CXMLAttribute& other) : CXMLPersistent(other) {}
  CXMLAttribute& operator=(const CXMLAttribute& other);
  CXMLAttribute& operator=(int value);
  CXMLAttribute& operator=(const std::string& text) {
    operator=(text.c_str());
    return *this;
  }
  CXMLPersistent& operator=(const char* text) override;
  using CXMLPersistent::Init;
};

/// An attribute holding "TRUE" or "FALSE".
class DEVDATA_API CXMLBoolAttribute : public CXMLAttribute {
public:
  CXMLBoolAttribute() = default;
  CXMLBoolAttribute(const CXMLBoolAttribute& other) : CXMLAttribute(other) {}
  CXMLBoolAttribute& operator=(const CXMLBoolAttribute& other);
  CXMLBoolAttribute& operator=(bool value);
  using CXMLAttribute::operator=;
  using CXMLAttribute::Init;
  virtual void Init(const char* tag, bool defaultValue);
  /// 1 for "TRUE", 0 for "FALSE" (any letter case); any other text throws CDXVException 101.
  operator int() const;
  /// The same truth value as operator int (not its negation).
  bool operator!() const;
};

/// A value stored as a child element on its own indented line.
class DEVDATA_API CXMLElement : public CXMLPersistent {
public:
  CXMLElement() = default;
  CXMLElement(const CXMLElement& other) : CXMLPersistent(other) {}
  CXMLElement& operator=(const CXMLElement& other);
  CXMLElement& operator=(int value);
  CXMLElement& operator=(const std::string& text) {
    operator=(text.c_str());
    return *this;
  }
  CXMLPersistent& operator=(const char* text) override;
  using CXMLPersistent::Init;
  pugi::xml_node Save(pugi::xml_node parent, int depth) override;
  int32_t Load(pugi::xml_node element) override;
};

/// An element holding "0x" and upper-case hexadecimal digits ("0xFFFF" when new).
class DEVDATA_API CXMLHexElement : public CXMLElement {
public:
  CXMLHexElement();
  CXMLHexElement(const CXMLHexElement& other) : CXMLElement(other) {}
  CXMLHexElement& operator=(const CXMLHexElement& other);
  CXMLHexElement& operator=(int value);
  CXMLHexElement& operator=(const std::string& text) {
    operator=(text.c_str());
    return *this;
  }
  CXMLPersistent& operator=(const char* text) override;
  void Init(const char* tag, int defaultValue) override;
  void Init(const char* tag, const char* defaultValue) override;
  pugi::xml_node Save(pugi::xml_node parent, int depth) override;
  int32_t Load(pugi::xml_node element) override;
};
