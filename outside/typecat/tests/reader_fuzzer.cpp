// typecat's file readers under libFuzzer: any input is refused with a reason or read, and what
// is read can be walked node by node as the compiler walks it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "outside/typecat/catalog.h"
#include "outside/typecat/handles.h"
#include "outside/typecat/language_file.h"
#include "outside/typecat/profile_file.h"
#include "outside/typecat/type_file.h"

namespace {

// Reads the node at the cursor and, as the compiler does, the nodes below it.
void Walk(typecat::TreeCursor& cursor, int depth) {
  uint16_t kind = 0;
  char name[256];
  uint16_t length = sizeof name;
  if (cursor.Read(&kind, name, &length) != TCAT_NODE_READ)
    __builtin_trap();
  if (depth > typecat::kMaxTreeDepth + 1)
    __builtin_trap();
  const typecat::TypeNode* node = cursor.Current({kind});
  if (!node)
    __builtin_trap();
  if (kind == TCAT_NODE_ARRAY)
    Walk(cursor, depth + 1);
  if (kind == TCAT_NODE_STRUCT || kind == TCAT_NODE_UNION)
    for (unsigned i = 0; i < node->count; ++i)
      Walk(cursor, depth + 1);
}

void WalkTypes(const std::shared_ptr<const typecat::TypeFile>& file,
               const typecat::TypeTable& table) {
  for (const typecat::TypeDef& type : table.All()) {
    typecat::TreeCursor cursor(file, &type);
    Walk(cursor, 0);
    if (cursor.Read(nullptr, nullptr, nullptr) != TCAT_OK) // every node was reached
      __builtin_trap();
    std::size_t next = 0;
    typecat::TreeSize(*file, type.nodes, 0, next);
    if (next != type.nodes.size())
      __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  typecat::ReadError error;
  typecat::Catalog catalog;
  typecat::ReadCatalog(text, catalog, error);
  typecat::LanguageFile language;
  typecat::ReadLanguageFile(text, language, error);
  typecat::ProfileFile profiles;
  typecat::ReadProfileFile(text, profiles, error);
  auto types = std::make_shared<typecat::TypeFile>();
  if (typecat::ReadTypeFile(text, *types, error)) {
    WalkTypes(types, types->nvTypes);
    WalkTypes(types, types->cpTypes);
  }
  return 0;
}
