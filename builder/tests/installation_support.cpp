// The tests' installations: hives made from the build's, and roots made of links to its data.
#include "builder/tests/installation_support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devdata/macro_string.h"
#include "platform/strings.h"

namespace builder_test {
namespace {

// A file that cannot be opened gives an empty text, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as that is found at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

} // namespace

std::string BuildRoot() {
  return std::string(NEXORA_BUILD_DIR) + "/share/nexora";
}

TestHive::TestHive(const std::string& root, const std::string& extra) {
  std::string text = ReadText(std::string(NEXORA_BUILD_DIR) + "/etc/nexora/machine.reg");
  // The value name and the quotes are part of the searched text, so the same path or compiler name
  // in another entry stays as it is.
  ReplaceAll(text, "\"Nexora Path\"=\"" + BuildRoot() + "\"", "\"Nexora Path\"=\"" + root + "\"");
  ReplaceAll(text, "\"Compiler\"=\"modcomp_tarvo\"", "\"Compiler\"=\"builder_test_compiler\"");
  ReplaceAll(text, "\"Compiler\"=\"modcomp_brevik\"",
             "\"Compiler\"=\"builder_test_brevik_compiler\"");
  path = folder.Write("machine.reg", text + "\n" + extra);
  // The value is copied because setenv may invalidate the pointer from getenv. The flag tells a
  // variable that was set to an empty text from one that was not set.
  if (const char* old = std::getenv("NEXORA_MACHINE_HIVE")) {
    saved = old;
    hadSaved = true;
  }
  // The variable has to name the new hive before UseInstallationRoot runs, as the first macro
  // string of the process reads the registry.
  setenv("NEXORA_MACHINE_HIVE", path.c_str(), 1);
  savedRoot = UseInstallationRoot(root);
}

// What the constructor found is put back, so hives that overlap must end in the reverse order of
// their creation. The folder is a member and outlives this body, so the variable never names a
// hive that is already gone.
TestHive::~TestHive() {
  UseInstallationRoot(savedRoot);
  if (hadSaved)
    setenv("NEXORA_MACHINE_HIVE", saved.c_str(), 1);
  else
    unsetenv("NEXORA_MACHINE_HIVE");
}

TestRoot::TestRoot(const std::string& packerScript) : root(folder.Path("root")) {
  namespace fs = std::filesystem;
  fs::create_directories(root + "/Bin");
  // The entries of the build's root are linked, not copied, and Bin is left out so that the folder
  // made above holds nothing but the test's packer.
  for (const fs::directory_entry& entry : fs::directory_iterator(BuildRoot()))
    if (entry.path().filename() != "Bin")
      fs::create_directory_symlink(entry.path(), root + "/" + entry.path().filename().string());
  const std::string packer = root + "/Bin/ifpacker";
  // The stream is a temporary and closes at the end of the statement, so the script is complete
  // before it is made executable.
  std::ofstream(packer) << "#!/bin/sh\n" << packerScript << "\n";
  chmod(packer.c_str(), 0755);
}

std::string UseInstallationRoot(const std::string& root) {
  // The first macro string fills the table from the registry; the root then replaces its entry.
  std::string before;
  // Without this call first, the registry would fill the table later and overwrite the new root.
  // It also yields the root to give back.
  CMacroString("$Nexora$").Explode(before);
  CMacroString::AddMacro("$Nexora$", root.c_str());
  return before;
}

// The name serves as key, display name, server and help name alike. The id is written as eight
// hexadecimal digits, so 26 becomes dword:0000001a.
std::string TargetKey(const std::string& name, int id, const std::string& compiler) {
  return plat::Format("[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Parlane Dizerizud "
                      "Ivivuvovi\\Targets\\%s]\n"
                      "\"Name\"=\"%s\"\n\"Id\"=dword:%08x\n\"Servers\"=\"%s\"\n"
                      "\"Templates\"=\"Templates/%s\"\n\"TemplatesFilter\"=\"*.c;*.h\"\n"
                      "\"Help\"=\"Help/%s.html\"\n\"Builder\"=\"gen_tarvo\"\n"
                      "\"Compiler\"=\"%s\"\n",
                      name.c_str(), name.c_str(), id, name.c_str(), name.c_str(), name.c_str(),
                      compiler.c_str());
}

} // namespace builder_test
