// CAttribute<T>: the holder of every value of the interface models, with flags that tell
// whether it was ever set and whether it was set explicitly. Reading a value that was never set
// raises the builder's exception instead of giving a default.
#pragma once
#include <concepts>
#include <string>

#include "builder/project/kaw_exception.h"

template <class T> class CAttribute {
public:
  CAttribute() = default;
  explicit CAttribute(T value) : value(value), valid(true) {}
  CAttribute(const CAttribute&) = default;
  CAttribute& operator=(const CAttribute&) = default;
  // Declared, since the virtual destructor would leave only the copies: a model's records
  // move when their lists grow.
  CAttribute(CAttribute&&) noexcept = default;
  CAttribute& operator=(CAttribute&&) noexcept = default;
  virtual ~CAttribute() = default;

  /// Stores an explicit value.
  bool Set(T v) {
    value = std::move(v);
    modified = valid = true;
    return true;
  }
  /// Stores a default value; whether the value counts as explicit stays as it was.
  void SetDefault(T v) {
    value = std::move(v);
    valid = true;
  }
  /// The value; unless `unchecked`, an unset value raises code 4 with string 5. Unchecked, an
  /// unset value reads as the type's zero (or the empty text). The reference lasts as long as
  /// the attribute and its value: a text is read without a copy.
  const T& Get(bool unchecked = false) const {
    if (!valid && !unchecked)
      throw CKawException(kawUninitialized, kUnsetString);
    return value;
  }
  bool IsSet(bool modifiedOnly) const { return modifiedOnly ? modified : valid; }

  /// Both sides are read checked, so an unset side raises the exception.
  bool operator==(const CAttribute& other) const { return Get() == other.Get(); }
  bool operator!=(const CAttribute& other) const { return !(*this == other); }

  /// The text without a test of the flags.
  const char* c_str() const requires std::same_as<T, std::string> { return value.c_str(); }
  /// Whether the text is not empty, without a test of the flags.
  bool HasText() const requires std::same_as<T, std::string> { return !value.empty(); }

private:
  static constexpr unsigned kUnsetString = 5;

  T value{};
  bool modified = false; // set explicitly, or copied from such a value
  bool valid = false;    // set at all
};
