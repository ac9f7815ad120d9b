// A test service whose command set breaks one rule of a service's command set, chosen by the
// root text given to Init ("noname", "secretrequired", "boolsetter", "stringsetter",
// "numbersetter", "twounnamed"); any other root gives a sound set. Two roots misuse the engine
// while it learns the commands: "endless" answers for every id, "reenter" opens a new session on
// the engine and runs it from inside the first GetCommand, and gives the engine's two answers as
// text 1 of its help.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdengine/cmx_client.h"
#include "cmdengine/cmx_service.h"

namespace {

struct Set {
  const char* root;
  CmxCommandInfo commands[2];
};

// The second command of each set is the one that breaks the rule, where one does.
const Set kSets[] = {
    {"",
     {{'a', "alpha", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {0, nullptr, CMX_CMD_UNNAMED, CMX_SET_STRING, CMX_TYPE_STRING, 0}}},
    {"noname",
     {{'a', "alpha", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {0, nullptr, 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0}}},
    {"secretrequired",
     {{'a', "alpha", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {'b', nullptr, CMX_CMD_SECRET | CMX_CMD_REQUIRED, CMX_SET_FLAG, CMX_TYPE_BOOL, 0}}},
    {"boolsetter",
     {{'a', "alpha", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {'b', nullptr, 0, CMX_SET_STRING, CMX_TYPE_BOOL, 0}}},
    {"stringsetter",
     {{'a', "alpha", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {'b', nullptr, 0, CMX_SET_NUMBER, CMX_TYPE_STRING, 0}}},
    {"numbersetter",
     {{'a', "alpha", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {'b', nullptr, 0, CMX_SET_FLAG, CMX_TYPE_HEX, 0}}},
    {"twounnamed",
     {{0, nullptr, CMX_CMD_UNNAMED, CMX_SET_STRING, CMX_TYPE_STRING, 0},
      {0, nullptr, CMX_CMD_UNNAMED, CMX_SET_STRING, CMX_TYPE_STRING, 0}}},
};

class CommandSetService : public CCmxService {
public:
  int Init(const std::string& root, CmxMessageCallback, const char*) override {
    set_ = &kSets[0];
    for (const Set& s : kSets)
      if (root == s.root)
        set_ = &s;
    endless_ = root == "endless";
    reenter_ = root == "reenter";
    return CMX_OK;
  }
  int SetOptionFlag(int, bool) override { return CMX_OK; }
  int SetOptionString(int, const std::string&) override { return CMX_OK; }
  CmxResult Execute(int, char**) override { return CmxResult{CMX_OK, 0, 0}; }
  void Cancel(bool) override {}
  void Unlock(bool) override {}
  int GetCommand(int id, const CmxCommandInfo** out) override {
    if (reenter_) {
      reenter_ = false;
      CCmxClient engine("cmdengine");
      engine.Unlock();
      reentered_ = std::to_string(engine.Init("/root", nullptr, "cmxtest_ok")) + " " +
                   std::to_string(engine.Execute(0, nullptr).code);
    }
    if (endless_ && id >= 0) {
      *out = &set_->commands[0];
      return CMX_OK;
    }
    if (id < 0 || id > 1)
      return CMX_INVALID_COMMAND;
    *out = &set_->commands[id];
    return CMX_OK;
  }
  int GetHelpText(int, int textId, char** out) override {
    if (textId != 1)
      return CMX_INVALID_COMMAND;
    *out = strdup(reentered_.c_str());
    return CMX_OK;
  }
  void FreeText(int, int, char* text) override { free(text); }

private:
  const Set* set_ = &kSets[0];
  bool endless_ = false;
  bool reenter_ = false;
  std::string reentered_; // the engine's answers to Init and Execute from inside GetCommand
};

CommandSetService gService;

} // namespace
