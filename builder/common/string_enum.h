// CStringEnum: a list of items separated by any of a set of characters, consumed item by item
// from the front, with quoted items and trimming. The builders tokenise and build every list
// with it; the wizard links it from gen_brevik.
#pragma once
#include <string>

#include "builder/api.h"

class BUILDER_API CStringEnum {
public:
  /// Separators ",;", no trimming, an empty list.
  CStringEnum();
  CStringEnum(const char* list, const char* separators);
  CStringEnum(const CStringEnum& other);
  CStringEnum& operator=(const CStringEnum& other);
  virtual ~CStringEnum();

  void SetList(const char* list);
  std::string GetList() const;
  /// Trimming is on exactly when the set holds a blank.
  void SetSeparators(const char* separators);
  std::string GetSeparators() const;
  bool GetExhausted() const;

  /// Takes the next item off the front; false at the end, and for an empty item that was not
  /// quoted even when text remains.
  bool GetNext(std::string& item);
  /// Whether an item, read as GetNext reads them, equals the text exactly; the list stays.
  bool IsMember(const char* text);
  /// The item at a position from 0 (a negative one gives the first), the list staying.
  bool GetElement(int index, std::string& item);
  /// Appends an item after the first separator, unless it is a member and duplicates are not
  /// allowed. With no separators the item is joined directly.
  void Add(const char* text, bool allowDuplicate);

  /// The whole text as a number of that base (strtoul, strtol); false leaves value alone.
  bool IsNumber(const char* text, unsigned& value, int base) const;
  bool IsNumber(const char* text, int& value, int base) const;

private:
  bool trim = false;             // a blank is among the separators
  std::string separators = ",;"; // any one of them ends an item
  std::string list;              // what is not yet consumed
};
