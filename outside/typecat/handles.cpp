// The table of open objects, the reading of type trees and the byte arrays given out.
#include "outside/typecat/handles.h"

#include <algorithm>
#include <cstring>

namespace typecat {

void TreeCursor::Scan() {
  next_ = 0;
  current_ = nullptr;
}

TcatResult TreeCursor::Read(uint16_t* kind, char* name, uint16_t* length) {
  if (next_ >= type_->nodes.size()) {
    current_ = nullptr;
    return TCAT_OK;
  }
  const TypeNode& node = type_->nodes[next_];
  if (length) {
    TcatResult result = PutText(node.name, name, length);
    if (result != TCAT_OK)
      return result;
  } else if (name) {
    return TCAT_INVALID_ARGUMENT;
  }
  Put(kind, node.kind);
  current_ = &node;
  ++next_;
  return TCAT_NODE_READ;
}

const TypeNode* TreeCursor::Current(std::initializer_list<uint16_t> kinds) const {
  if (!current_ || std::find(kinds.begin(), kinds.end(), current_->kind) == kinds.end())
    return nullptr;
  return current_;
}

Registry& Registry::Instance() {
  static Registry registry;
  return registry;
}

uint32_t Registry::Add(OpenObject object) {
  // Handles count up and skip 0 and those still open, so a stale handle is seldom reused soon.
  for (uint64_t tries = 0; tries <= UINT32_MAX; ++tries) {
    uint32_t handle = ++last_;
    if (handle != 0 && !objects_.count(handle)) {
      objects_.emplace(handle, std::move(object));
      return handle;
    }
  }
  return 0;
}

TcatByteArray Registry::AddBytes(const std::vector<uint8_t>& bytes) {
  // At least one byte, so that every array has an address of its own.
  auto copy = std::make_unique<uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), copy.get());
  const uint8_t* address = copy.get();
  arrays_.emplace(address, std::move(copy));
  return address;
}

bool Registry::FreeBytes(TcatByteArray bytes) {
  return arrays_.erase(bytes) == 1;
}

TcatResult PutText(const std::string& text, char* buffer, uint16_t* length) {
  if (!length)
    return TCAT_INVALID_ARGUMENT;
  std::size_t needed = text.size() + 1;
  if (needed > UINT16_MAX) {
    *length = UINT16_MAX;
    return TCAT_BUFFER_TOO_SMALL;
  }
  if (!buffer) {
    *length = uint16_t(needed);
    return TCAT_OK;
  }
  if (*length < needed) {
    *length = uint16_t(needed);
    return TCAT_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, text.c_str(), needed);
  *length = uint16_t(needed);
  return TCAT_OK;
}

} // namespace typecat
