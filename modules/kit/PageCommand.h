#pragma once
#include "messages/MessageSink.h"

#include <functional>

namespace corvanta {

// A command to a control page as its buttons give it: WM_COMMAND with the command identifier in
// wParam (notification code 0 in the high half) and no control in lParam. A device thread posts
// commands to its page (Run/Stop, force trigger) instead of acting itself, so that starting and
// stopping stay on the user-interface thread.
inline constexpr unsigned int WM_COMMAND = 0x0111;

// Posts the command to the page; false without a page or a message sink.
bool postPageCommand(MessageTarget page, unsigned int commandId);
// Sends it (the page handles it before this returns); false without a page or a message sink.
bool sendPageCommand(MessageTarget page, unsigned int commandId);

// The system's default sound (a single capture taken). The program installs its sound; tests
// count the calls. Without one nothing sounds.
void setSystemBeep(std::function<void()> beep);
void systemBeep();

} // namespace corvanta
