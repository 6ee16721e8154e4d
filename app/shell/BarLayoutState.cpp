/*
 * Walks a QMainWindow layout state byte by byte, checking every marker, count and area against the
 * layout format and gathering toolbar and dock-bar names in the order met. ReadBarLayoutNames
 * checks the header, then hands each block marker to a Reader that reads from the same stream. Any
 * failed read, unknown marker, repeated toolbar or dock block, or out-of-range value abandons the
 * whole state. Values the names do not need, such as positions, sizes and flags, are still read so
 * that the stream stays aligned.
 */
#include "shell/BarLayoutState.h"

#include <QDataStream>
#include <QRect>
#include <QSize>

namespace {

// The markers of Qt's main-window layout format.
constexpr int kVersionMarker = 0xff;
constexpr quint8 kToolBarMarker = 0xfe;   // toolbars without floating geometry
constexpr quint8 kToolBarMarkerEx = 0xfc; // toolbars with it
constexpr quint8 kDockMarker = 0xfd;
constexpr quint8 kFloatingTabsMarker = 0xf9;
constexpr quint8 kSequenceMarker = 0xfc;
constexpr quint8 kTabMarker = 0xfa;
constexpr quint8 kWidgetMarker = 0xfb;

// Bounds no window reaches: beyond them the bytes are damage, not a layout.
constexpr int kAreas = 4;
constexpr int kMaxCount = 1024;
// This limits dockInfo's recursion, so a long chain of nested sequence markers ends in failure
// rather than ever deeper calls.
constexpr int kMaxDepth = 32;

class Reader {
public:
    explicit Reader(QDataStream& stream) : m_stream(stream) {}

    bool toolBars(bool withGeometry, BarLayoutNames& names) {
        int lines = 0;
        m_stream >> lines;
        if (!ok() || lines < 0 || lines > kMaxCount)
            return false;
        for (int line = 0; line < lines; ++line) {
            int area = 0, count = 0;
            m_stream >> area >> count;
            if (!ok() || area < 0 || area >= kAreas || count < 0 || count > kMaxCount)
                return false;
            for (int i = 0; i < count; ++i) {
                QString name;
                quint8 shown = 0;
                qint32 pos = 0, size = 0, geometry0 = 0, geometry1 = 0;
                // Each bar has a name, a visibility byte, a position, a size and one geometry
                // value. The extended marker adds a second geometry value, which must be read to
                // keep the next bar's fields aligned.
                m_stream >> name >> shown >> pos >> size >> geometry0;
                if (withGeometry)
                    m_stream >> geometry1;
                if (!ok())
                    return false;
                // Unnamed bars are read past but not listed, so count() covers named bars only.
                if (!name.isEmpty())
                    names.toolBars << name;
            }
        }
        return true;
    }

    bool docks(BarLayoutNames& names) {
        int areas = 0;
        m_stream >> areas;
        if (!ok() || areas < 0 || areas > kAreas)
            return false;
        for (int i = 0; i < areas; ++i) {
            int area = 0;
            QSize size;
            m_stream >> area >> size;
            // Each area's header is an area number and a size, followed by its group of bars,
            // which dockInfo reads from depth 0.
            if (!ok() || area < 0 || area >= kAreas || !dockInfo(names, 0))
                return false;
        }
        QSize central;
        m_stream >> central;
        // Four corner values follow. Their contents are not checked; they only have to be
        // readable.
        for (int corner = 0; corner < 4; ++corner) {
            int value = 0;
            m_stream >> value;
        }
        return ok();
    }

    bool floatingTabs(BarLayoutNames& names) {
        QRect geometry;
        m_stream >> geometry;
        return ok() && dockInfo(names, 0);
    }

    bool ok() const { return m_stream.status() == QDataStream::Ok; }

private:
    // One dock area's sequence or tab group of bars, nested groups included.
    bool dockInfo(BarLayoutNames& names, int depth) {
        if (depth > kMaxDepth)
            return false;
        quint8 marker = 0;
        m_stream >> marker;
        // A tab group carries its current tab index before the orientation; a plain sequence goes
        // straight to the orientation.
        if (marker == kTabMarker) {
            int current = 0;
            m_stream >> current;
        } else if (marker != kSequenceMarker) {
            return false;
        }
        quint8 orientation = 0;
        int count = 0;
        m_stream >> orientation >> count;
        // The orientation byte must equal Qt::Horizontal or Qt::Vertical, and the item count must
        // lie within the limits.
        if (!ok() || (orientation != Qt::Horizontal && orientation != Qt::Vertical) || count < 0 || count > kMaxCount)
            return false;
        for (int i = 0; i < count; ++i) {
            quint8 item = 0;
            m_stream >> item;
            if (item == kWidgetMarker) {
                QString name;
                quint8 flags = 0;
                qint32 a = 0, b = 0, c = 0, d = 0;
                // A widget item holds a name, a flags byte and four geometry values.
                m_stream >> name >> flags >> a >> b >> c >> d;
                if (!ok())
                    return false;
                if (!name.isEmpty())
                    names.dockBars << name;
            } else if (item == kSequenceMarker) {
                qint32 a = 0, b = 0, c = 0, d = 0;
                m_stream >> a >> b >> c >> d;
                // A nested sequence holds four values and then its own group, read one level
                // deeper.
                if (!ok() || !dockInfo(names, depth + 1))
                    return false;
            } else {
                return false;
            }
        }
        return ok();
    }

    QDataStream& m_stream;
};

} // namespace

std::optional<BarLayoutNames> ReadBarLayoutNames(const QByteArray& state, int version) {
    if (state.isEmpty())
        return std::nullopt;
    QDataStream stream(state);
    // The stream version is fixed to Qt 5.0, so ints, sizes and strings are read the way that
    // format writes them.
    stream.setVersion(QDataStream::Qt_5_0);
    int marker = 0, savedVersion = 0;
    stream >> marker >> savedVersion;
    // A state saved under a layout version other than the caller's is refused whole.
    if (stream.status() != QDataStream::Ok || marker != kVersionMarker || savedVersion != version)
        return std::nullopt;
    Reader reader(stream);
    BarLayoutNames names;
    bool sawToolBars = false, sawDocks = false;
    // Blocks are read until the stream ends; a byte that starts no known block leaves read false
    // and fails the state.
    while (!stream.atEnd()) {
        quint8 block = 0;
        stream >> block;
        bool read = false;
        // Only the first toolbar block and the first dock block are taken; a second of either
        // falls through with read false. Floating tab blocks may repeat.
        if ((block == kToolBarMarker || block == kToolBarMarkerEx) && !sawToolBars) {
            sawToolBars = true;
            read = reader.toolBars(block == kToolBarMarkerEx, names);
        } else if (block == kDockMarker && !sawDocks) {
            sawDocks = true;
            read = reader.docks(names);
        } else if (block == kFloatingTabsMarker) {
            read = reader.floatingTabs(names);
        }
        if (!read)
            return std::nullopt;
    }
    // A state holding only floating tab groups, or no blocks at all, is not taken as a layout.
    if (!sawToolBars && !sawDocks)
        return std::nullopt;
    return names;
}
