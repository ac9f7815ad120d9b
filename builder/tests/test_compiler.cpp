// The compiler service of the builders' tests: the real Tarvo compiler (or, in its second build,
// the Brevik one), which it forwards every call to, with two additions. Each option it receives is
// reported as a line, so that a test sees what the compiler driver sent; and after a compile that
// succeeded, an interface file that has a file of the same name beside the model file is replaced
// by that fixture, so that a build goes on from contents the test chose. A define
// "_TEST_RESULT_<n>" makes the compile's result n, and "_TEST_EMPTY_OUTPUTS" empties the
// interface files.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cmdengine/cmx_client.h"
#include "cmdengine/cmx_service.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace {

// The compiler it forwards to; the Brevik builds' copy of this service names the Brevik one.
#ifndef NEXORA_TEST_COMPILER
#define NEXORA_TEST_COMPILER "modcomp_tarvo"
#endif
constexpr const char* kCompiler = NEXORA_TEST_COMPILER;
constexpr int kBaseNameOption = 14, kDefineOption = 11;
constexpr const char* kResultMacro = "_TEST_RESULT_";
constexpr const char* kEmptyMacro = "_TEST_EMPTY_OUTPUTS";
constexpr const char* kInterfaceFiles[] = {".kxt", ".bif", ".bf2"};

class TestCompiler : public CCmxService {
public:
  int Init(const std::string& root, CmxMessageCallback callback, const char* secondary) override {
    if (secondary)
      return CMX_UNAVAILABLE;
    if (!compiler_.IsAttached() && !compiler_.Attach(kCompiler))
      return CMX_SECONDARY_FAILED;
    callback_ = callback;
    baseName_.clear();
    result_.clear();
    empty_ = false;
    return compiler_.Init(root, callback, "");
  }

  int SetOptionFlag(int id, bool value) override {
    Report(plat::Format("compiler option %d=%s", id, value ? "yes" : "no"));
    return compiler_.SetOptionFlag(id, value);
  }

  int SetOptionString(int id, const std::string& value) override {
    Report(plat::Format("compiler option %d=%s", id, value.c_str()));
    if (id == kBaseNameOption)
      baseName_ = value;
    if (id == kDefineOption && value.starts_with(kResultMacro))
      result_ = value.substr(std::strlen(kResultMacro));
    if (id == kDefineOption && value == kEmptyMacro)
      empty_ = true;
    return compiler_.SetOptionString(id, value.c_str());
  }

  int SetOptionNumber(int id, int value) override {
    Report(plat::Format("compiler option %d=%d", id, value));
    return compiler_.SetOptionNumber(id, value);
  }

  CmxResult Execute(int count, char** arguments) override {
    CmxResult result = compiler_.Execute(count, arguments);
    if (result.code == CMX_OK && count == 1 && empty_)
      EmptyInterfaceFiles();
    else if (result.code == CMX_OK && count == 1)
      FillInterfaceFiles(arguments[0]);
    if (!result_.empty())
      result.code = std::atoi(result_.c_str());
    return result;
  }

  void Cancel(bool) override { compiler_.Cancel(); }
  void Unlock(bool unlock) override {
    if (unlock && compiler_.IsAttached())
      compiler_.Unlock();
  }
  int GetCommand(int id, const CmxCommandInfo** out) override {
    return compiler_.GetCommand(id, out);
  }
  int GetHelpText(int id, int textId, char** out) override {
    std::string text;
    int code = compiler_.GetHelpText(id, textId, text);
    if (code == CMX_OK)
      *out = strdup(text.c_str());
    return code;
  }
  void FreeText(int, int, char* text) override { std::free(text); }

private:
  void Report(const std::string& line) {
    if (callback_)
      callback_(CMX_MSG_COMPLETE, line.c_str());
  }

  void FillInterfaceFiles(const std::string& model) {
    namespace fs = std::filesystem;
    const std::string stem = plat::JoinPath(plat::DirName(model), plat::StemName(model));
    for (const char* extension : kInterfaceFiles) {
      const std::string output = baseName_ + extension, fixture = stem + extension;
      std::error_code error;
      if (fs::exists(fixture, error) && !error) {
        fs::copy_file(fixture, output, fs::copy_options::overwrite_existing, error);
        Report(plat::Format("compiler output %s filled from %s", output.c_str(), fixture.c_str()));
      }
    }
  }

  void EmptyInterfaceFiles() {
    namespace fs = std::filesystem;
    for (const char* extension : kInterfaceFiles) {
      std::error_code error;
      fs::resize_file(baseName_ + extension, 0, error);
    }
  }

  CCmxClient compiler_;
  CmxMessageCallback callback_ = nullptr;
  std::string baseName_;
  std::string result_;
  bool empty_ = false;
};

TestCompiler gService;

} // namespace
