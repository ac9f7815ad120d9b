// Message boxes from library code go through a hook, so that a process without a display never
// blocks on one.
#pragma once
#include <functional>
#include <string>

#include "platform/api.h"

namespace plat {

// Box styles and answers, as the system's message boxes know them.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

using MessageBoxHook =
    std::function<int(const std::string& text, const std::string& caption, unsigned style)>;

/// Shows a box through the installed hook. Without one the text goes to standard error and the
/// box's default button is the answer.
PLATFORM_API int MessageBox(const std::string& text, const std::string& caption = "",
                            unsigned style = MB_OK);
/// Installs a hook (an empty one restores the default) and returns the previous one.
PLATFORM_API MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
/// The answer that the default hook gives for a style.
PLATFORM_API int DefaultButton(unsigned style);

} // namespace plat
