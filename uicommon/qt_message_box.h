// The message-box hook that the programs install: library code's boxes become Qt message boxes.
#pragma once
#include "platform/message_box.h"
#include "uicommon/api.h"

namespace uic {
/// A hook that shows each box as a modal Qt message box and answers the button pressed.
UICOMMON_API plat::MessageBoxHook QtMessageBoxHook();
} // namespace uic
