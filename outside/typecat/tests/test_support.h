// Helpers of the typecat tests: resource files opened from a text, a tree read node by node,
// and the check of a refused file.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "outside/typecat/text_scanner.h"
#include "outside/typecat/typecat.h"
#include "platform/tests/scratch_folder.h"

namespace tctest {

/// Writes the text to a file and opens it as a resource of that kind; the result of the open
/// goes to `result`.
inline TcatHandle OpenText(const plat_test::ScratchFolder& dir, uint32_t kind,
                           const std::string& text, TcatResult* result = nullptr) {
  static int serial = 0;
  std::string path = dir.Write("file" + std::to_string(++serial), text);
  TcatHandle handle = 0;
  TcatResult opened = TcatOpenFile(path.c_str(), kind, 0, TCAT_ACCESS_READ, &handle);
  if (result)
    *result = opened;
  return handle;
}

/// A node as TcatReadTypeTreeNode gives it.
struct Node {
  uint16_t kind;
  std::string name;
  bool operator==(const Node&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Node& node) {
  return out << "{" << node.kind << ", \"" << node.name << "\"}";
}

/// Every node of a tree, from its root.
inline std::vector<Node> ReadAll(TcatTree tree) {
  std::vector<Node> nodes;
  EXPECT_EQ(TcatScanTypeTree(tree, nullptr, nullptr), TCAT_OK);
  for (;;) {
    uint16_t kind = 0;
    char name[256];
    uint16_t length = sizeof name;
    TcatResult result = TcatReadTypeTreeNode(tree, &kind, nullptr, nullptr, name, &length, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (result != TCAT_NODE_READ) {
      EXPECT_EQ(result, TCAT_OK);
      return nodes;
    }
    nodes.push_back({kind, name});
  }
}

/// Reads the next node of a tree and gives its kind (0 when none was read).
inline uint16_t ReadNext(TcatTree tree) {
  uint16_t kind = 0;
  TcatResult result = TcatReadTypeTreeNode(tree, &kind, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr);
  return result == TCAT_NODE_READ ? kind : 0;
}

/// A text that `reader` refuses, naming the line and a reason that contains `reason`.
template <class File, class Reader>
void ExpectRefused(Reader reader, const std::string& text, int line, const char* reason) {
  File file;
  typecat::ReadError error;
  ASSERT_FALSE(reader(text, file, error)) << text;
  EXPECT_EQ(error.line, line) << text;
  EXPECT_NE(error.message.find(reason), std::string::npos) << text << ": " << error.message;
}

} // namespace tctest
