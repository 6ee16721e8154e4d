#pragma once
#include <QByteArray>
#include <QRect>
#include <Qt>

#include <optional>

class QWidget;

namespace corvanta::shell {

// What the window manager holds of a top-level window now (maximised, minimised, full screen),
// asked of the window system at the moment of the call. The window's own windowState() is its
// record of the last report it handled: under load such a report can come late, or describe a
// moment in the middle of a change (a maximised window brought back from the task bar is
// unmaximised and maximised again on its way), and the record then says what the window no
// longer is. Empty where the window system cannot be asked (not X11, no window manager, a window
// not yet shown).
std::optional<Qt::WindowStates> windowManagerStates(const QWidget& window);

// The window's states as the window manager holds them, else as the window records them.
Qt::WindowStates currentWindowStates(const QWidget& window);

// The window's placement in the form QWidget::restoreGeometry reads (saveGeometry's). When the
// window's record of its state last changed by a report (`stateFromReport`), which may have come
// late, the maximised and full-screen flags are the ones the window manager holds now; when it last
// changed by the program's own request, which the manager may not have carried out yet, the record
// holds what the window is to be. Where the record lacks a maximised state the manager holds, the
// normal geometry behind it is `normalBehindMaximised` (when valid) rather than the window's
// maximised size.
QByteArray placementOf(const QWidget& window, bool stateFromReport, const QRect& normalBehindMaximised);

} // namespace corvanta::shell
