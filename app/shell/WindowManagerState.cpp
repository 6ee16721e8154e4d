/*
 * Reads the window manager's _NET_WM_STATE property of a top-level X11 window straight from the X
 * server over xcb and turns its atoms into Qt window states. currentWindowStates prefers that
 * answer to the widget's own windowState(). placementOf patches the maximised and full-screen
 * bytes of a saveGeometry record to match it. GeometryRecord reads and writes the record's fields
 * in one fixed order, so a patched record keeps every field the patch does not touch. Each failure
 * on the way (not X11, an atom or reply missing, a record that does not parse) falls back to what
 * the widget itself holds.
 */
#include "shell/WindowManagerState.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace corvanta::shell {

namespace {

// libxcb hands out replies allocated with malloc, so they are released with free rather than
// delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// The request passes only_if_exists = 1, so no atom is created: a name the server has never
// interned, or a failed request with a null reply, gives XCB_ATOM_NONE. Each call is a blocking
// round trip.
xcb_atom_t atomOf(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// The layout QWidget::saveGeometry writes (version 3.0) and restoreGeometry reads.
struct GeometryRecord {
    static constexpr quint32 Magic = 0x1D9D0CB;
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximised = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    QRect geometry;

    // Succeeds only when the whole sequence streamed without error, the magic matches and the
    // major version is 3; on failure the fields may hold partial values and must not be written
    // back.
    bool read(const QByteArray& bytes) {
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_0);
        in >> magic >> major >> minor >> frame >> normal >> screen >> maximised >> fullScreen >> screenWidth >>
            geometry;
        return in.status() == QDataStream::Ok && magic == Magic && major == 3;
    }
    // Uses the same field order and stream version as read, so a record read and written unchanged
    // gives the same fields back.
    QByteArray write() const {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        out << magic << major << minor << frame << normal << screen << maximised << fullScreen << screenWidth
            << geometry;
        return bytes;
    }
};

} // namespace

// Needs Qt's X11 native interface and a top-level window whose native window exists
// (WA_WState_Created), since winId() is sent to the server.
std::optional<Qt::WindowStates> windowManagerStates(const QWidget& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window.isWindow() || !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const xcb_atom_t state = atomOf(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE)
        return std::nullopt; // no window manager has spoken of states on this display
    // The length argument counts 32-bit units, so at most 64 atoms are fetched and any beyond them
    // are not seen.
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), state, XCB_ATOM_ATOM, 0, 64),
        nullptr));
    // A window the manager has never given states has no property, so the reply's type is not ATOM
    // and the answer is empty rather than WindowNoState.
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return std::nullopt;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: two atoms give 8 bytes and a count of 2.
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    const xcb_atom_t vertical = atomOf(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    const xcb_atom_t horizontal = atomOf(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const xcb_atom_t hidden = atomOf(connection, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t fullScreen = atomOf(connection, "_NET_WM_STATE_FULLSCREEN");
    bool vert = false, horz = false;
    Qt::WindowStates states = Qt::WindowNoState;
    for (int i = 0; i < count; ++i) {
        vert = vert || atoms[i] == vertical;
        horz = horz || atoms[i] == horizontal;
        if (atoms[i] == hidden)
            states |= Qt::WindowMinimized;
        if (atoms[i] == fullScreen)
            states |= Qt::WindowFullScreen;
    }
    // Maximised needs both axes; a window holding only the vertical atom gets no maximised flag.
    if (vert && horz)
        states |= Qt::WindowMaximized;
    return states;
}

// _NET_WM_STATE says nothing of activation, so only WindowActive is kept from the widget's record.
// Example: recorded Maximized|Active, manager Minimized|Maximized, result
// Minimized|Maximized|Active.
Qt::WindowStates currentWindowStates(const QWidget& window) {
    const Qt::WindowStates recorded = window.windowState();
    const std::optional<Qt::WindowStates> held = windowManagerStates(window);
    return held ? (*held | (recorded & Qt::WindowActive)) : recorded;
}

QByteArray placementOf(const QWidget& window, bool stateFromReport, const QRect& normalBehindMaximised) {
    const QByteArray saved = window.saveGeometry();
    // A state the program requested is written as recorded, without asking the manager.
    if (!stateFromReport)
        return saved;
    const std::optional<Qt::WindowStates> held = windowManagerStates(window);
    GeometryRecord record;
    if (!held || !record.read(saved))
        return saved;
    const bool maximised = *held & Qt::WindowMaximized;
    const bool fullScreen = *held & Qt::WindowFullScreen;
    // Flags that already agree return the saved bytes untouched, with no re-serialising.
    if (record.maximised == maximised && record.fullScreen == fullScreen)
        return saved;
    // The window's record lags the manager: the flags are the manager's. A window that records no
    // maximised state takes its current (maximised) size for its normal one; the one it had
    // behind its last maximised state is the one to come back to.
    if ((maximised || fullScreen) && !record.maximised && !record.fullScreen && normalBehindMaximised.isValid())
        record.normal = normalBehindMaximised;
    // Example: record maximised 0, manager maximised, valid normalBehindMaximised: normal is
    // replaced, maximised becomes 1, and the record is streamed again.
    record.maximised = maximised ? 1 : 0;
    record.fullScreen = fullScreen ? 1 : 0;
    return record.write();
}

} // namespace corvanta::shell
