// A test service with a valid table. Its answers let a test see what reached it: SetOptionFlag
// answers 1000 plus the flag it received, Execute reports its argument count as a message.
#include <cstdlib>
#include <cstring>

#include "cmdengine/cmx_service.h"
#include "platform/module.h"
#include "platform/strings.h"

namespace {

const CmxCommandInfo kCommands[] = {
    {'f', "flag", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 1},
    {'s', "string", 0, CMX_SET_STRING, CMX_TYPE_STRING, 0},
};

class TestService : public CCmxService {
public:
  int Init(const std::string& root, CmxMessageCallback callback, const char* secondary) override {
    // A second Init before Unlock is refused here, so the root and callback of the first session
    // stay in place.
    if (locked_)
      return CMX_LOCKED;
    if (secondary)
      return CMX_UNAVAILABLE;
    // Set only after both refusals, so an Init turned away for its secondary does not leave the
    // service locked.
    locked_ = true;
    root_ = root;
    callback_ = callback;
    return CMX_OK;
  }
  // True gives 1001 and false 1000, whatever the id.
  int SetOptionFlag(int, bool value) override { return 1000 + (value ? 1 : 0); }
  int SetOptionString(int id, const std::string& value) override {
    // Id 1 is the string row of kCommands; a wrong id and an empty value get the same answer.
    return id == 1 && !value.empty() ? CMX_OK : CMX_INVALID_VALUE;
  }
  CmxResult Execute(int count, char** arguments) override {
    if (callback_) {
      // Root "/r" with arguments "a" and "b" gives "ran in /r with 2 a b".
      std::string text = plat::Format("ran in %s with %d", root_.c_str(), count);
      for (int i = 0; i < count; ++i)
        text += std::string(" ") + arguments[i];
      callback_(CMX_MSG_COMPLETE, text.c_str());
    }
    // The argument count comes back as the result code, even without a callback.
    return CmxResult{count, 0, 0};
  }
  void Cancel(bool) override {}
  // Releases the lock for either argument value.
  void Unlock(bool) override { locked_ = false; }
  int GetCommand(int id, const CmxCommandInfo** out) override {
    if (id < 0 || id > 1)
      return CMX_INVALID_COMMAND;
    *out = &kCommands[id];
    return CMX_OK;
  }
  int GetHelpText(int id, int textId, char** out) override {
    // Text 1 of id 0 is the one help text, matching the 1 that ends the flag's row.
    if (id != 0 || textId != 1)
      return CMX_INVALID_COMMAND;
    *out = strdup(plat::LoadString(1).c_str());
    return CMX_OK;
  }
  void FreeText(int, int, char* text) override { std::free(text); }

private:
  bool locked_ = false;
  std::string root_;
  CmxMessageCallback callback_ = nullptr;
};

TestService gService;

} // namespace
