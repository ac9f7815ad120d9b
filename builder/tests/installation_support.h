// The installation a builder test runs in: the build tree's, through a machine hive of its own
// whose frameworks compile with the tests' compilers, optionally with a root of its own whose
// packer the test chooses.
#pragma once
#include <string>

#include "platform/tests/scratch_folder.h"

namespace builder_test {

/// The installation root of the build tree.
std::string BuildRoot();

/// A machine hive named in NEXORA_MACHINE_HIVE for as long as it lives: the build's, with the
/// installation root `root`, the tests' compilers for every framework, and `extra`
/// (registry-export text) added. The root also becomes the one that $Nexora$ names, which the
/// process reads from the hive only once.
class TestHive {
public:
  explicit TestHive(const std::string& root = BuildRoot(), const std::string& extra = "");
  ~TestHive();
  TestHive(const TestHive&) = delete;
  TestHive& operator=(const TestHive&) = delete;

  const std::string& Path() const { return path; }

private:
  plat_test::ScratchFolder folder;
  std::string path;
  std::string saved;
  bool hadSaved = false;
  std::string savedRoot;
};

/// An installation root of its own: the build's data, and a Bin folder whose packer is a
/// shell script of the given body.
class TestRoot {
public:
  explicit TestRoot(const std::string& packerScript);
  const std::string& Path() const { return root; }

private:
  plat_test::ScratchFolder folder;
  std::string root;
};

/// Makes `root` the installation root that $Nexora$ names in this process; gives the one before.
std::string UseInstallationRoot(const std::string& root);

/// A target key of registry-export text for a framework of that name and id, built by gen_tarvo
/// with that compiler.
std::string TargetKey(const std::string& name, int id,
                      const std::string& compiler = "builder_test_compiler");

} // namespace builder_test
