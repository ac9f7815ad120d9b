// The library's open objects by handle (catalogues, resource files, and type trees with their
// reading position) and the byte arrays it has given out.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "outside/typecat/catalog.h"
#include "outside/typecat/language_file.h"
#include "outside/typecat/profile_file.h"
#include "outside/typecat/type_file.h"
#include "outside/typecat/typecat.h"

namespace typecat {

/// A type tree given out: the type, the file that holds it (kept alive while the tree is), and
/// the reading position.
class TreeCursor {
public:
  TreeCursor(std::shared_ptr<const TypeFile> file, const TypeDef* type)
      : file_(std::move(file)), type_(type) {}
  /// Back to before the root.
  void Scan();
  /// The next node: TCAT_NODE_READ with its kind and, when asked, its name; TCAT_OK after the
  /// last node; 7 when the name does not fit (the node stays unread).
  TcatResult Read(uint16_t* kind, char* name, uint16_t* length);
  /// The node read last when it is of one of the kinds, else null.
  const TypeNode* Current(std::initializer_list<uint16_t> kinds) const;

private:
  std::shared_ptr<const TypeFile> file_;
  const TypeDef* type_;
  std::size_t next_ = 0;
  const TypeNode* current_ = nullptr;
};

using OpenObject = std::variant<std::shared_ptr<const Catalog>, std::shared_ptr<const TypeFile>,
                                std::shared_ptr<const ProfileFile>,
                                std::shared_ptr<const LanguageFile>, TreeCursor>;

/// The process's one table of open objects. Callers hold its lock for the whole of a call.
class Registry {
public:
  static Registry& Instance();
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }

  /// A new handle for the object; 0 when every handle is in use.
  uint32_t Add(OpenObject object);
  /// The object of that handle when it is of type T.
  template <class T> T* Find(uint32_t handle) {
    auto found = objects_.find(handle);
    return found == objects_.end() ? nullptr : std::get_if<T>(&found->second);
  }
  void Remove(uint32_t handle) { objects_.erase(handle); }

  /// A copy of the bytes that the caller gives back with FreeBytes.
  TcatByteArray AddBytes(const std::vector<uint8_t>& bytes);
  /// False for an array this library did not give out or has taken back already.
  bool FreeBytes(TcatByteArray bytes);

private:
  std::mutex mutex_;
  std::map<uint32_t, OpenObject> objects_;
  uint32_t last_ = 0;
  std::map<const uint8_t*, std::unique_ptr<uint8_t[]>> arrays_;
};

/// Puts a text into a caller's buffer by the rules of typecat.h.
TcatResult PutText(const std::string& text, char* buffer, uint16_t* length);

/// Stores a value where the caller wants it.
template <class T, class V> void Put(T* out, V value) {
  if (out)
    *out = static_cast<T>(value);
}

} // namespace typecat
