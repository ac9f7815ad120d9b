// Counted lists, the value types in which the builder keeps its sequences: appended at the tail
// and read by position, a position outside the list refused with a builder error.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder/project/kaw_exception.h"

template <class T> class CountedList {
public:
  void AddTail(const T& item) { items.push_back(item); }
  void AddTail(T&& item) { items.push_back(std::move(item)); }
  /// A new default item at the tail, to be filled in place.
  T& AddTail() { return items.emplace_back(); }
  int GetCount() const { return static_cast<int>(items.size()); }
  bool IsEmpty() const { return items.empty(); }
  /// Element i, counted from 0.
  const T& GetAt(int i) const {
    Check(i);
    return items[static_cast<size_t>(i)];
  }
  T& GetAt(int i) {
    Check(i);
    return items[static_cast<size_t>(i)];
  }
  const T& GetTail() const { return GetAt(GetCount() - 1); }
  T& GetTail() { return GetAt(GetCount() - 1); }
  void RemoveTail() {
    Check(GetCount() - 1);
    items.pop_back();
  }
  void RemoveAll() { items.clear(); }

  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  bool operator==(const CountedList&) const = default;

private:
  void Check(int i) const {
    if (i < 0 || i >= GetCount())
      throw CKawException(kawOutOfRange, kListPositionString, i, GetCount());
  }
  static constexpr unsigned kListPositionString = 171;

  std::vector<T> items;
};

using StringList = CountedList<std::string>;
using ByteList = CountedList<uint8_t>;
