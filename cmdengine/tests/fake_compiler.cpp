// A compiler service for tests: the option names a builder's compiler driver sends, one source
// path per Execute, and diagnostics sent in pieces as the model compiler sends them. A source
// whose name begins with "bad" fails with one error.
#include <string>
#include <vector>

#include "cmdengine/cmx_service.h"
#include "platform/paths.h"

namespace {

// Keep in id order.
const CmxCommandInfo kCommands[] = {
    {0, "ignorecwd", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
    {'b', "basename", CMX_CMD_REQUIRED, CMX_SET_STRING, CMX_TYPE_STRING, 0},
    {0, "programid", 0, CMX_SET_STRING, CMX_TYPE_STRING, 0},
    {'d', "define", CMX_CMD_MULTIPLE, CMX_SET_STRING, CMX_TYPE_STRING, 0},
    {'i', "include", CMX_CMD_MULTIPLE, CMX_SET_STRING, CMX_TYPE_STRING, 0},
    {0, "nvmax", 0, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 0},
};
constexpr int kCount = sizeof kCommands / sizeof kCommands[0];

class FakeCompiler : public CCmxService {
public:
  int Init(const std::string&, CmxMessageCallback callback, const char* secondary) override {
    if (open_)
      return CMX_SECONDARY_LOCKED; // the compiler's answer to a second Init
    if (secondary)
      return CMX_UNAVAILABLE;
    open_ = true;
    callback_ = callback;
    received_.clear();
    return CMX_OK;
  }
  int SetOptionFlag(int id, bool value) override {
    return Take(id, CMX_SET_FLAG, value ? "yes" : "no");
  }
  int SetOptionString(int id, const std::string& value) override {
    return Take(id, CMX_SET_STRING, value);
  }
  int SetOptionNumber(int id, int value) override {
    return Take(id, CMX_SET_NUMBER, std::to_string(value));
  }

  CmxResult Execute(int count, char** arguments) override {
    if (count != 1)
      return CmxResult{CMX_INVALID_COMMAND, 0, 0};
    std::string source = arguments[0];
    bool bad = plat::BaseName(source).rfind("bad", 0) == 0;
    if (bad) {
      // One diagnostic in pieces, ended by a complete piece.
      Send(CMX_MSG_ERROR, plat::BaseName(source).c_str());
      Send(CMX_MSG_ERROR, "(1): ");
      Send(CMX_MSG_ERROR, "error");
      Send(CMX_MSG_ERROR, ": no such thing");
      Send(CMX_MSG_ERROR, " [MDC#12]");
      Send(CMX_MSG_COMPLETE, "\n");
    }
    std::string summary = "compiler got:";
    for (const std::string& r : received_)
      summary += " " + r;
    Send(CMX_MSG_INFO, summary.c_str());
    Send(CMX_MSG_COMPLETE, (" source=" + source + "\n").c_str());
    return CmxResult{bad ? 100 : 0, 0, 0};
  }
  void Cancel(bool) override {}
  void Unlock(bool unlock) override {
    if (unlock)
      open_ = false;
  }
  int GetCommand(int id, const CmxCommandInfo** out) override {
    if (id < 0 || id >= kCount || !out)
      return CMX_INVALID_COMMAND;
    *out = &kCommands[id];
    return CMX_OK;
  }

private:
  int Take(int id, int setter, const std::string& value) {
    if (!open_)
      return CMX_SEQUENCE;
    if (id < 0 || id >= kCount || kCommands[id].setter != setter)
      return CMX_INVALID_COMMAND;
    received_.push_back(std::string(kCommands[id].longName) + "=" + value);
    return CMX_OK;
  }
  void Send(int level, const char* text) {
    if (callback_)
      callback_(level, text);
  }

  bool open_ = false;
  CmxMessageCallback callback_ = nullptr;
  std::vector<std::string> received_;
};

FakeCompiler gService;

} // namespace
