// The message-box hook and its default, which answers without blocking.
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace plat {
namespace {
// Sends each message box to one hook shared by the whole process, or, when none is set, prints it
// and answers with the style's default button; gHookLock guards every access to the hook.
std::mutex gHookLock;
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
} // namespace

int DefaultButton(unsigned style) {
  // MB_YESNO | MB_DEFBUTTON2 is 0x104, which gives IDNO.
  bool second = (style & 0xF00) == MB_DEFBUTTON2;
  switch (style & 0xF) {
  case MB_OKCANCEL:
    return second ? IDCANCEL : IDOK;
  case MB_YESNO:
    return second ? IDNO : IDYES;
  default:
    return IDOK;
  }
}

int MessageBox(const std::string& text, const std::string& caption, unsigned style) {
  MessageBoxHook hook;
  {
    std::lock_guard<std::mutex> lock(gHookLock);
    hook = Hook();
  }
  // The lock is already released here, so a hook may itself call MessageBox or SetMessageBoxHook
  // without a deadlock.
  if (hook)
    return hook(text, caption, style);
  std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
  return DefaultButton(style);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard<std::mutex> lock(gHookLock);
  MessageBoxHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

} // namespace plat
