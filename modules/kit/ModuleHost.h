#pragma once
#include "messages/MessageSink.h"

#include <functional>
#include <string>

// What the program tells every device module once at start-up: where messages for the main window
// go, and the size of a screen pixel. Engine code of the modules reads it from any thread.
namespace corvanta::ModuleHost {

// The sink all module messages go through and the main window's target. A null sink (the default,
// and in tests that do not care) drops every message.
void setMessageSink(MessageSink* sink, MessageTarget mainWindow);
MessageSink* messageSink();
MessageTarget mainWindow();

// Posts to the main window; false when there is no sink or the window is gone.
bool postToMainWindow(unsigned int message, WParam wParam, LParam lParam);
// Posts to another window (a device's page, the device manager's page); false without a sink or
// a target.
bool postTo(MessageTarget target, unsigned int message, WParam wParam, LParam lParam);

// Where the modules' messages to the user go (the program shows them in a message box; it may be
// called from any thread). Without a handler a message is dropped.
using NoticeHandler = std::function<void(const std::string& text)>;
void setNoticeHandler(NoticeHandler handler);
// Hands the text to the handler; false when there is none (or the text is empty).
bool tellUser(const std::string& text);

// Width of one pixel of the desktop in HIMETRIC units (0.01 mm): the pen widths of the signal
// defaults are derived from it. 2540 / 96 (a 96 dpi screen) until the program sets it; values
// that are not positive and finite are ignored.
void setDesktopPixelHimetric(double himetric);
double desktopPixelHimetric();

} // namespace corvanta::ModuleHost
