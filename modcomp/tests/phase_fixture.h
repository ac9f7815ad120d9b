// A compile session opened on the build's installation for tests that reach the compiler's
// phases directly, with helpers to read the message table and to run code under the abort guard.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modcomp/api.h"
#include "modcomp/state.h"
#include "modcomp/tests/capture.h"
#include "platform/text_file.h"

namespace modcomp_test {

/// The texts of the message table by number, with @TARGET@ replaced by `target`.
inline std::map<int, std::string> TableTexts(const std::string& target) {
  std::map<int, std::string> texts;
  std::ifstream in(MODCOMP_MESSAGE_TABLE);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream fields(line);
    std::string number, level, inserts, text;
    std::getline(fields, number, '\t');
    std::getline(fields, level, '\t');
    std::getline(fields, inserts, '\t');
    std::getline(fields, text);
    for (size_t at; (at = text.find("@TARGET@")) != std::string::npos;)
      text.replace(at, 8, target);
    texts[std::stoi(number)] = text;
  }
  return texts;
}

/// The whole content of a file, "" when it cannot be read.
inline std::string FileText(const std::string& path) {
  std::string text;
  plat::ReadFileText(path, text);
  return text;
}

/// The rules of the grammar that the reductions given do not include.
inline std::vector<uint16_t> RulesNotReduced(const std::vector<uint16_t>& reduced) {
  std::vector<bool> seen(ParseRuleCount());
  for (uint16_t rule : reduced)
    seen[rule] = true;
  std::vector<uint16_t> missing;
  for (uint16_t rule = 1; rule < seen.size(); ++rule)
    if (!seen[rule])
      missing.push_back(rule);
  return missing;
}

/// Copies the build's type library (the catalogue and the files it names) into the type-library
/// folder of a test's own installation, which every compile reads.
inline void InstallTypeLibrary(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string built = std::string(BuildRoot()) + "/Types";
  const auto replace = fs::copy_options::overwrite_existing;
  fs::create_directories(folder);
  fs::copy_file(built + "/catalog.tcat", folder + "/catalog.tcat", replace);
  fs::copy(built + "/library", folder + "/library", replace | fs::copy_options::recursive);
}

/// Runs `body` under the abort guard; false when it aborted.
inline bool Guarded(std::function<void()> body) {
  return AbortGuard([](void* context) { (*static_cast<std::function<void()>*>(context))(); },
                    &body);
}

class PhaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    CapturedPieces().clear();
    ASSERT_EQ(MdcInit(BuildRoot(), Capture), 1) << CapturedText();
    CapturedPieces().clear();
  }
  void TearDown() override { ResetCompilerState(); }
};

} // namespace modcomp_test
