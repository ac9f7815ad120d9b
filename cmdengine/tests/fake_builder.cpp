// A builder service for the engine's tests: it keeps the builder's side of the protocol (ids 0
// to 42, Init, GetCommand, help, Execute answering 0 or 100) and, given a model file, compiles
// it the way a builder's compiler driver does, through a nested engine session whose pieces
// reach the builder's console.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cmdengine/cmx_client.h"
#include "cmdengine/cmx_exception.h"
#include "cmdengine/cmx_service.h"
#include "cmdengine/console.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace {

// Command ids of the builder; the rest up to 42 are plain hidden flags.
enum : int {
  kVerbose = 0,  // -v --verbose, flag
  kProject = 1,  // -p --project, string
  kLevel = 2,    // --level, number
  kMask = 3,     // --mask, hexadecimal through SetOptionNumber
  kCode = 4,     // --code, hexadecimal through SetOptionString
  kDefine = 5,   // -D --define, string, repeatable
  kModel = 6,    // --model: compile this model file in a nested session
  kAnswer = 7,   // --answer: the setter answers with the number it is given
  kFail = 8,     // --fail: the build fails
  kCompiler = 9, // --compiler: the compiler library of the nested session
  kCancel = 10,  // --cancel: while running, ask the engine to cancel what it runs
  kRelay = 11,   // --relay: a Cancel is passed back to the engine
  kWait = 12,    // --wait: Execute waits for a Cancel (ten seconds at most)
  kLastId = 42
};

// Command ids of the compiler that the driver sends, in the compiler's own table.
enum : int { kIgnoreCwd = 0, kBaseName = 1, kCompDefine = 3, kInclude = 4 };

std::vector<CmxCommandInfo> MakeCommands() {
  std::vector<CmxCommandInfo> c = {
      {'v', "verbose", 0, CMX_SET_FLAG, CMX_TYPE_BOOL, 1},
      {'p', "project", 0, CMX_SET_STRING, CMX_TYPE_STRING, 2},
      {0, "level", 0, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 3},
      {0, "mask", 0, CMX_SET_NUMBER, CMX_TYPE_HEX, 4},
      {0, "code", 0, CMX_SET_STRING, CMX_TYPE_HEX, 0},
      {'D', "define", CMX_CMD_MULTIPLE, CMX_SET_STRING, CMX_TYPE_STRING, 5},
      {0, "model", 0, CMX_SET_STRING, CMX_TYPE_STRING, 6},
      {0, "answer", CMX_CMD_HIDDEN, CMX_SET_NUMBER, CMX_TYPE_NUMBER, 0},
      {0, "fail", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {0, "compiler", CMX_CMD_HIDDEN, CMX_SET_STRING, CMX_TYPE_STRING, 0},
      {0, "cancel", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {0, "relay", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
      {0, "wait", CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 0},
  };
  static std::vector<std::string> names;
  names.reserve(kLastId + 1);
  for (int id = static_cast<int>(c.size()); id <= kLastId; ++id) {
    names.push_back(plat::Format("option%d", id));
    c.push_back({0, names.back().c_str(), CMX_CMD_HIDDEN, CMX_SET_FLAG, CMX_TYPE_BOOL, 0});
  }
  return c;
}

const std::vector<CmxCommandInfo>& Commands() {
  static const std::vector<CmxCommandInfo> commands = MakeCommands();
  return commands;
}

// The builder's console, while an Execute runs; the nested session's pieces go to it.
CConsole* gConsole = nullptr;

void MessageCallback(int level, const char* text) {
  if (gConsole)
    gConsole->Add(level, text);
}

class FakeBuilder : public CCmxService {
public:
  int Init(const std::string& root, CmxMessageCallback callback, const char* secondary) override {
    if (open_)
      return CMX_LOCKED;
    if (secondary)
      return CMX_UNAVAILABLE;
    open_ = true;
    root_ = root;
    callback_ = callback;
    received_.clear();
    defines_.clear();
    model_.clear();
    compiler_ = "cmxfake_compiler";
    fail_ = false;
    cancel_ = false;
    relay_ = false;
    wait_ = false;
    cancelled_ = false;
    return CMX_OK;
  }

  int SetOptionFlag(int id, bool value) override {
    if (id < 0 || id > kLastId || Commands()[id].setter != CMX_SET_FLAG)
      return CMX_INVALID_COMMAND;
    if (id == kFail)
      fail_ = value;
    if (id == kCancel)
      cancel_ = value;
    if (id == kRelay)
      relay_ = value;
    if (id == kWait)
      wait_ = value;
    Note(id, value ? "yes" : "no");
    return CMX_OK;
  }

  int SetOptionString(int id, const std::string& value) override {
    if (id < 0 || id > kLastId || Commands()[id].setter != CMX_SET_STRING)
      return CMX_INVALID_COMMAND;
    if (value.empty())
      return CMX_INVALID_VALUE;
    if (id == kDefine)
      defines_.push_back(value);
    if (id == kModel)
      model_ = value;
    if (id == kCompiler)
      compiler_ = value;
    Note(id, value);
    return CMX_OK;
  }

  int SetOptionNumber(int id, int value) override {
    if (id == kAnswer)
      return value;
    if (id < 0 || id > kLastId || Commands()[id].setter != CMX_SET_NUMBER)
      return CMX_INVALID_COMMAND;
    Note(id, std::to_string(value));
    return CMX_OK;
  }

  CmxResult Execute(int, char**) override {
    std::string summary = "builder got:";
    for (const std::string& r : received_)
      summary += " " + r;
    Send(summary);
    if (cancel_) {
      // As the wizard's cancel button does while a build runs: the engine passes it on to us.
      CCmxClient engine("cmdengine");
      engine.Cancel();
    }
    if (wait_) {
      auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!cancelled_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Send(cancelled_ ? "builder: cancelled" : "builder: no cancel came");
    }
    bool ok = !fail_;
    if (!model_.empty())
      ok = Compile() && ok;
    Send(ok ? "builder: done" : "builder: failed");
    return CmxResult{ok ? 0 : 100, 0, 0};
  }

  void Cancel(bool) override {
    cancelled_ = true;
    if (!wait_)
      plat::MessageBox("Cancellation is not supported.", "Builder", plat::MB_ICONWARNING);
    if (relay_) {
      CCmxClient engine("cmdengine");
      engine.Cancel();
    }
  }
  void Unlock(bool unlock) override {
    if (unlock)
      open_ = false;
  }

  int GetCommand(int id, const CmxCommandInfo** out) override {
    if (!out)
      return CMX_UNSPECIFIED;
    if (!open_)
      return CMX_SEQUENCE;
    if (id < 0 || id > kLastId)
      return CMX_INVALID_COMMAND;
    *out = &Commands()[id];
    return CMX_OK;
  }

  int GetHelpText(int id, int textId, char** out) override {
    std::string text;
    if (id == 0 && textId == -1)
      text = "Builds a test device from its project.";
    else if (id == 0 && textId == -2)
      text = "Second line of the description, 100% plain.";
    else if (textId >= 1 && textId <= 6)
      text = plat::Format("<v%d> \tHelp of builder command %d", textId, id);
    else
      return CMX_INVALID_COMMAND;
    *out = strdup(text.c_str());
    return CMX_OK;
  }
  void FreeText(int, int, char* text) override { std::free(text); }

private:
  void Note(int id, const std::string& value) {
    received_.push_back(std::to_string(id) + "=" + value);
  }
  void Send(const std::string& text) {
    if (callback_)
      callback_(CMX_MSG_COMPLETE, text.c_str());
  }

  // What a builder's compiler driver does: a nested engine session on the compiler.
  bool Compile() {
    CConsole console(callback_);
    gConsole = &console;
    bool ok = false;
    try {
      CCmxClient engine("cmdengine");
      int code = engine.Init(root_, MessageCallback, compiler_);
      auto sent = [&](int c) { return c == CMX_OK || c >= CMX_SERVICE_NOT_FAILURE; };
      ok = sent(code);
      if (ok)
        ok = sent(engine.SetOptionFlag(kIgnoreCwd, false)) &&
             sent(engine.SetOptionString(kBaseName, plat::StemName(model_).c_str())) &&
             sent(engine.SetOptionString(kCompDefine, "_TARVO")) &&
             sent(engine.SetOptionString(kCompDefine, "_MODEL_FILE"));
      for (const std::string& d : defines_)
        ok = ok && sent(engine.SetOptionString(kCompDefine, d.c_str()));
      ok = ok && sent(engine.SetOptionString(kInclude, "include"));
      if (ok) {
        char* arguments[] = {model_.data(), nullptr};
        ok = sent(engine.Execute(1, arguments).code);
      } else {
        engine.Unlock();
      }
    } catch (CCmxException& e) {
      console.printf(CMX_MSG_ERROR | CMX_MSG_COMPLETE, "%s", e.GetText().c_str());
    }
    gConsole = nullptr;
    return ok;
  }

  bool open_ = false;
  std::string root_;
  CmxMessageCallback callback_ = nullptr;
  std::vector<std::string> received_;
  std::vector<std::string> defines_;
  std::string model_;
  std::string compiler_;
  bool fail_ = false;
  bool cancel_ = false;
  bool relay_ = false;
  bool wait_ = false;
  std::atomic<bool> cancelled_{false}; // set by a Cancel, which may come from another thread
};

FakeBuilder gService;

} // namespace
